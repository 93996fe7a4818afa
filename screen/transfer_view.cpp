// The progress line of a transfer and its summary.
#include "screen/transfer_view.h"

#include <algorithm>

#include "formats/variable_names.h"
#include "screen/text_ops.h"

namespace calcport::screen {
namespace {

using terminal::TextScreen;

constexpr int kNameField = 14;  // the TI-85 sender's right-aligned name field

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A line cut at the width ends in "~", as a cut name does in the browser, so that two names
// that differ only past the edge never look the same without a sign.
std::string Fit(std::string text, size_t width) {
  if (text.size() > width && width > 0) {
    text.resize(width - 1);
    text += '~';
  }
  return text;
}

// A path too long for the line keeps its end, where the names that tell directories apart are.
std::string FitPath(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  if (width <= 3) return path.substr(path.size() - width);
  return "..." + path.substr(path.size() - (width - 3));
}

// "prefix a, b, c", wrapped at `width`; the lines after the first are indented by two.
void AppendList(std::vector<std::string>& lines, const std::string& prefix,
                const std::vector<std::string>& items, size_t width) {
  std::string line = prefix;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    const bool first = line.size() == prefix.size();
    if (!first && line.size() + 1 + item.size() > width) {
      lines.push_back(Fit(line, width));
      line = "  " + item;
    } else {
      line += (first && prefix.empty() ? "" : " ") + item;
    }
  }
  lines.push_back(Fit(line, width));
}

// A sentence over as many lines as it needs, broken at spaces (an empty one takes a line).
void AppendWrapped(std::vector<std::string>& lines, const std::string& text, size_t width) {
  std::vector<std::string> wrapped = WrapWords(text, width);
  if (wrapped.empty()) wrapped.emplace_back();
  for (std::string& line : wrapped) lines.push_back(std::move(line));
}

std::vector<std::string> Shown(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(formats::ShownName(name));
  return shown;
}

// The figure behind the name: bytes done of the variable's size, and the rate once it means
// something.
std::string Figure(size_t done, uint32_t size, int64_t elapsedMs) {
  std::string figure = std::to_string(done) + " of " + std::to_string(size) + " bytes";
  if (elapsedMs >= TransferView::kRateAfterMs && done > 0)
    figure += "  " + std::to_string(static_cast<int64_t>(done) * 1000 / elapsedMs) + " bytes/s";
  return figure;
}

// The receive window's frame ends on row 21; its hint stands on rows 22 to 24, in line with the
// window's text, up to column 79.
constexpr int kHintColumn = 10, kHintRow = 22;
constexpr size_t kHintWidth = 70;

void WriteHintRow(TextScreen& screen, int row, uint8_t colour, std::string text) {
  text = Fit(std::move(text), kHintWidth);
  text.resize(kHintWidth, ' ');
  const terminal::Rect window = screen.Window();
  const int column = screen.CursorColumn(), cursorRow = screen.CursorRow();
  const uint8_t attribute = screen.Attribute();
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  WriteAt(screen, colour, kBlack, kHintColumn, row, text);
  screen.SetWindow(window.x1, window.y1, window.x2, window.y2);
  screen.MoveTo(column, cursorRow);
  screen.SetAttribute(attribute);
}

}  // namespace

void DrawReceiveHint(TextScreen& screen, const std::string& link) {
  WriteHintRow(screen, kHintRow, kWhite, "Start Send on the calculator.");
  WriteHintRow(screen, kHintRow + 1, kLightGrey, "Link: " + link);
  WriteHintRow(screen, kHintRow + 2, kLightGrey, "A key here cancels the receive.");
}

ProgressPlace PlaceFor(TransferDirection direction) {
  if (direction == TransferDirection::kSend)
    return {1, 1, TextScreen::kColumns, static_cast<uint8_t>(kBlue << 4 | kWhite)};
  // Inside the receive window's frame (columns 10 to 69, rows 5 to 20): its last row, under the
  // key hint, as wide as the names above it.
  return {12, 20, 56, static_cast<uint8_t>(kBlack << 4 | kLightGrey)};
}

std::vector<std::string> SummaryLines(TransferDirection direction, const TransferRecord& record,
                                      const std::string& directory, const std::string& stopped,
                                      size_t width) {
  std::vector<std::string> lines;
  const bool send = direction == TransferDirection::kSend;
  if (!stopped.empty()) AppendWrapped(lines, stopped, width);
  if (record.done.empty()) {
    lines.push_back(send ? "No variable was sent." : "No variable was received.");
  } else {
    AppendList(lines,
               (send ? "Sent " : "Received ") + Plural(record.done.size(), "variable:", "variables:"),
               Shown(record.done), width);
  }
  for (const RefusedVariable& refused : record.refused)
    lines.push_back(Fit((send ? "The calculator refused " : "Refused ") +
                            formats::ShownName(refused.name) + " (code " +
                            std::to_string(refused.code) + ").",
                        width));
  if (record.unfinished)
    lines.push_back(Fit(formats::ShownName(*record.unfinished) + " was on the link when it stopped.",
                        width));
  if (!record.stored.empty()) {
    lines.push_back("Stored in " + FitPath(directory, width - 10));
    AppendList(lines, "as", record.stored, width);
  } else if (!send) {
    lines.push_back("Nothing was stored in " + FitPath(directory, width - 22));
  }
  // A file that stood at one of those names is not lost: it says where it went.
  if (!record.keptEarlier.empty())
    AppendList(lines,
               record.keptEarlier.size() == 1 ? "Kept the earlier file as" : "Kept the earlier files as",
               record.keptEarlier, width);
  for (const std::string& fault : record.faults) AppendWrapped(lines, fault, width);
  return lines;
}

TransferView::TransferView(terminal::Console& console, TransferDirection direction)
    : console_(&console), direction_(direction), place_(PlaceFor(direction)) {}

void TransferView::VariableStarted(const link::VariableInfo& info) {
  if (waiting_ && direction_ == TransferDirection::kReceive)
    WriteHintRow(console_->Screen(), kHintRow, kLightGrey, "");
  waiting_ = false;
  current_ = info;
  record_.unfinished = info.name;
  bytesDone_ = 0;
  dataStartMs_.reset();
  Draw();
}

void TransferView::BlockProgress(size_t done, size_t total) {
  // Only the data packet counts: the header packets and short answers around it are smaller
  // than the variable.
  if (!current_ || total < current_->size) return;
  const int64_t now = console_->Term().NowMs();
  // The rate counts from the data packet's first byte, not from the wait for the calculator
  // to take the variable.
  if (!dataStartMs_) dataStartMs_ = now;
  bytesDone_ = std::min<size_t>(done, current_->size);
  if (done < total && now - lastDrawMs_ < kRedrawIntervalMs) return;
  Draw();
}

void TransferView::VariableDone() {
  if (!current_) return;
  bytesDone_ = current_->size;
  Draw();
  record_.done.push_back(current_->name);
  record_.unfinished.reset();
  current_.reset();
}

void TransferView::VariableRefused(uint8_t code) {
  if (!current_) return;
  record_.refused.push_back({current_->name, code});
  record_.unfinished.reset();
  current_.reset();
}

void TransferView::FileStored(const std::string& fileName) { record_.stored.push_back(fileName); }

void TransferView::EarlierKept(const std::string&, const std::string& keptAs) {
  record_.keptEarlier.push_back(keptAs);
}

void TransferView::Fault(const std::string& what) { record_.faults.push_back(what); }

void TransferView::Draw() {
  if (!current_) return;
  TextScreen& screen = console_->Screen();
  // The transfer goes on writing in its own window with its own colours and cursor.
  const terminal::Rect window = screen.Window();
  const int column = screen.CursorColumn(), row = screen.CursorRow();
  const uint8_t attribute = screen.Attribute();

  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  screen.SetAttribute(place_.attribute);
  const int64_t now = console_->Term().NowMs();
  const std::string figure =
      Figure(bytesDone_, current_->size, dataStartMs_ ? now - *dataStartMs_ : 0);
  std::string line;
  if (direction_ == TransferDirection::kSend) {
    const std::string& name = current_->name;
    line = "Sending : " +
           std::string(std::max<int>(0, kNameField - static_cast<int>(name.size())), ' ') + name +
           "  " + figure;
  } else {
    line = current_->name + "  " + figure;
  }
  line = Fit(line, static_cast<size_t>(place_.width));
  line.resize(static_cast<size_t>(place_.width), ' ');
  screen.MoveTo(place_.column, place_.row);
  screen.Write(line);
  if (direction_ == TransferDirection::kSend) {
    // Drawn over the browser's listing: the rest of the row is blanked, as on the line above.
    std::string abort = "Press a key to abort";
    abort.resize(static_cast<size_t>(place_.width), ' ');
    screen.MoveTo(place_.column, place_.row + 1);
    screen.Write(abort);
  }
  lastDrawMs_ = now;

  screen.SetWindow(window.x1, window.y1, window.x2, window.y2);
  screen.MoveTo(column, row);
  screen.SetAttribute(attribute);
}

}  // namespace calcport::screen

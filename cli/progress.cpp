// The command line's progress report on standard error.
#include "cli/progress.h"

#include <cstdio>

namespace calcport::cli {
namespace {

// Turns the calls of a running transfer into text for the sink and into lists that a command reads
// afterwards. VariableStarted sets the current variable; the block, done and refused calls work
// from it, and the last two clear it. A bar leaves its line open, so whatever prints next closes
// that line first. Quiet suppresses the text of everything but refusals, while the lists and
// callbacks are still served.
constexpr int kBarWidth = 30;
// A terminal gets a new bar at most this often; the last one is always drawn.
constexpr auto kBarInterval = std::chrono::milliseconds(100);

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

std::string Rate(double bytesPerSecond) {
  char text[32];
  // 1536 bytes a second reads "1.5 KiB/s", 1000 reads "1000 B/s".
  if (bytesPerSecond >= 1024) std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024);
  else std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  return text;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash passes unchanged; that is why text already escaped comes through a second time
    // as it was.
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown;
}

std::string RefusalReason(uint8_t code) {
  switch (code) {
    case 1: return "the transfer was ended on the calculator";
    case 2: return "skipped";
    case 3: return "out of memory";
    default: return "refused";
  }
}

ProgressReport::ProgressReport(Sink write, bool terminal, bool quiet,
                               std::function<void()> activity)
    : write_(std::move(write)), terminal_(terminal), quiet_(quiet), activity_(std::move(activity)) {}

void ProgressReport::Say(std::string_view text) { write_(text); }

void ProgressReport::Line(const std::string& text) {
  EndLine();
  Say(text + "\n");
}

void ProgressReport::EndLine() {
  // The flag makes a second call harmless: one open bar gets one line end.
  if (!barOpen_) return;
  barOpen_ = false;
  Say("\n");
}

void ProgressReport::VariableStarted(const link::VariableInfo& variable) {
  // The callback is optional, and calling an empty std::function would throw.
  if (activity_) activity_();
  current_ = variable;
  started_ = Clock::now();
  dataStarted_ = false;
  // Resets the throttle, so the first bar of this variable does not wait out the interval of the
  // previous one.
  lastBar_ = Clock::time_point{};
  if (quiet_) return;
  Line(PrintableName(variable.name) + "  type " + Hex2(variable.typeCode) + "  " +
       std::to_string(variable.size) + " bytes");
}

void ProgressReport::DrawBar(size_t done, size_t total) {
  // 512 of 2048 bytes gives 512 * 30 / 2048 = 7 marks and 23 dots; an empty variable gives a full
  // bar. The count of dots is unsigned, so `done` must not exceed `total`.
  const size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
  std::string bar = "\r  [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                    std::to_string(done) + "/" + std::to_string(total) + " bytes";
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  // Leaves the rate out until there is enough time to measure, which also keeps the division away
  // from zero.
  if (seconds > 0.05) bar += "  " + Rate(static_cast<double>(done) / seconds);
  bar += "\x1b[K";  // clears what a longer bar left behind
  Say(bar);
  barOpen_ = true;
}

void ProgressReport::BlockProgress(size_t done, size_t total) {
  if (activity_) activity_();
  if (quiet_ || !terminal_) return;
  // Only the data packet gets a bar: the header packets and the short answers around it are
  // smaller than the variable, and the end of transmission comes after every variable.
  if (!current_ || total < current_->size) return;
  // The rate counts from the data packet's first byte, not from the wait for the calculator.
  if (!dataStarted_) {
    dataStarted_ = true;
    started_ = Clock::now();
  }
  const auto now = Clock::now();
  // The block that completes the variable passes whatever the interval, so the bar ends full.
  if (done < total && now - lastBar_ < kBarInterval) return;
  lastBar_ = now;
  DrawBar(done, total);
}

void ProgressReport::OnResults(std::function<void(const link::VariableInfo&)> variableDone,
                               std::function<void(const std::string&)> fileStored) {
  variableDone_ = std::move(variableDone);
  fileStored_ = std::move(fileStored);
}

void ProgressReport::VariableDone() {
  if (activity_) activity_();
  // Stored before current_ is cleared, because the callback below gets the stored copy. Without a
  // started variable an empty entry is stored, so the count still grows.
  finished_.push_back(current_.value_or(link::VariableInfo{}));
  EndLine();
  current_.reset();
  if (variableDone_) variableDone_(finished_.back());
}

void ProgressReport::VariableRefused(uint8_t code) {
  if (activity_) activity_();
  // Copied out before current_ is cleared; a refusal with no variable started is kept under an
  // empty name.
  const std::string name = current_ ? current_->name : std::string();
  refusals_.push_back({name, code});
  Line("calcport: " + PrintableName(name) + ": " + RefusalReason(code) + " (refusal code " +
       std::to_string(code) + ")");
  current_.reset();
}

void ProgressReport::FileStored(const std::string& fileName) {
  stored_.push_back(fileName);
  // Closes an open bar even when nothing is printed here, so the callback's own output does not
  // land on the bar's line.
  EndLine();
  if (fileStored_) fileStored_(fileName);
}

void ProgressReport::EarlierKept(const std::string& fileName, const std::string& keptAs) {
  keptEarlier_.push_back(keptAs);
  if (quiet_) return;
  Line("  kept the earlier " + PrintableName(fileName) + " as " + PrintableName(keptAs));
}

void ProgressReport::Fault(const std::string& what) {
  if (activity_) activity_();
  if (quiet_) return;
  Line("  " + PrintableName(what));
}

}  // namespace calcport::cli

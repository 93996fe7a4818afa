// The main screen and the exit screen.
#include "app/main_screen.h"

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "screen/text_ops.h"

namespace calcport::app {

using namespace screen;

namespace {

// A border row of the function-key box: six cells of ten, joined by `tee`.
std::string BorderRow(char left, char tee, char right) {
  // Five blanks put the box's left edge in column 6. With six cells of ten and seven border
  // characters it ends in column 72.
  std::string row = "     ";
  row += left;
  for (int cell = 0; cell < 6; ++cell) {
    row += std::string(10, kHorizontal);
    // The first five cells are followed by a joint, the sixth by the closing corner.
    row += cell < 5 ? tee : right;
  }
  return row;
}

// A row of six cells of text between double vertical bars.
std::string CellRow(const char* const (&cells)[6]) {
  // Cells are neither padded nor cut here: each text must be exactly ten characters, or its bars
  // miss the joints of BorderRow.
  std::string row = "     ";
  row += kVertical;
  for (const char* cell : cells) {
    row += cell;
    row += kVertical;
  }
  return row;
}

}  // namespace

void DrawMainScreen(terminal::TextScreen& screen) {
  // RunReceive calls this while its choice window is still the current one, so the window goes
  // back to the whole screen before anything is cleared.
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
  SetColors(screen, kWhite, kBlack);
  screen.Clear();
  screen.WriteLine(std::string(31, ' ') + "Calcport - 82/85/92");
  screen.EndLine();
  // These are labels only, paired with the names below by position. RunCommand and IsQuitKey
  // decide what a key does, so a change there needs one here.
  static const char* const keys[6] = {"    F1    ", "    F2    ", "    F3    ",
                                      "    F4    ", "    F5    ", "   F10    "};
  static const char* const names[6] = {"   Send   ", "  Receive ", "  Convert ",
                                       "  Editor  ", "  Option  ", "   Quit   "};
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack, BorderRow(kTopLeft, kTeeDown, kTopRight));
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack, CellRow(keys));
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack, CellRow(names));
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack,
                     BorderRow(kBottomLeft, kTeeUp, kBottomRight));
}

void DrawStateRows(terminal::TextScreen& screen, const std::string& link,
                   const std::string& directory) {
  // In line with the function-key box, and no wider.
  constexpr int kColumn = 6, kFirstRow = 23;
  constexpr size_t kLabelWidth = 12, kValueWidth = 72 - kLabelWidth;
  // Noted before WriteAt moves the cursor, and put back at the end.
  const int column = screen.CursorColumn(), row = screen.CursorRow();
  const struct {
    const char* label;
    std::string value;
  } rows[] = {{"Link", link}, {"Files go to", directory}};
  for (int i = 0; i < 2; ++i) {
    std::string label = rows[i].label;
    // Padding "Link" and "Files go to" to 12 characters starts both values in column 18, since
    // each value is written where its label ended.
    label.resize(kLabelWidth, ' ');
    // At most 60 characters fit: a 70-character path becomes three dots and its last 57.
    std::string value = rows[i].value;
    // A long path keeps its end, where the names that tell directories apart are.
    if (value.size() > kValueWidth) value = "..." + value.substr(value.size() - (kValueWidth - 3));
    WriteAt(screen, kLightGrey, kBlack, kColumn, kFirstRow + i, label);
    SetColors(screen, kWhite, kBlack);
    screen.Write(value);
  }
  screen.MoveTo(column, row);
}

std::string ShownDirectory() {
  try {
    // RunMainLoop calls this outside RunCommand's handlers, so an error let through here would end
    // the main loop instead of showing in the row.
    return files::CurrentDirectory();
  } catch (const os::FileError& error) {
    return "(" + error.Reason() + ")";
  }
}

std::vector<std::string> DrawExitScreen(terminal::TextScreen& screen) {
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
  SetColors(screen, kLightGrey, kBlack);
  screen.Clear();
  std::vector<std::string> lines = {kProgramName, kVersionLine};
  // RunFullScreen restores the terminal straight after this without waiting for a key, so the
  // returned copy is what the user can still read.
  for (const std::string& line : lines) screen.WriteLine(line);
  return lines;
}

}  // namespace calcport::app

// The editor application: menus, status line, commands, windows, files through the dialogs.
#include "editor/editor_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "browser/listing.h"
#include "editor/dos_shell.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_test_support.h"
#include "editor/file_editor.h"
#include "editor/pocket_calculator.h"
#include "platform/terminal/text_screen.h"
#include "ui/commands.h"
#include "ui/desktop.h"

namespace calcport::editor {
namespace {

namespace fs = std::filesystem;
using testing::EditorTest;
using testing::ReadAll;
using testing::WriteAll;

// Drives the whole editor with scripted keys and commands, then checks what reached the screen,
// the windows and the disk. Input is queued with Keys or PutEvent and played by Run, which returns
// true when the user has quit and false when the script runs dry; the same application can then
// take more input. File tests call Work first, because their relative names count from the current
// directory. EditWindows and Front find editors through the desktop's window list, whose last
// entry is taken as the front one. Later fixtures repeat this with a real shell runner and with a
// larger screen.
std::vector<EditWindow*> EditWindows(EditorApplication& app) {
  std::vector<EditWindow*> windows;
  for (ui::Window* w : app.GetDesktop().Windows())
    if (auto* e = dynamic_cast<EditWindow*>(w)) windows.push_back(e);
  return windows;
}

// Null when no editor window is open, so tests that expect none use EditWindows, and those that
// dereference the result at once rely on a window opened earlier.
EditWindow* Front(EditorApplication& app) {
  std::vector<EditWindow*> windows = EditWindows(app);
  return windows.empty() ? nullptr : windows.back();
}

// The texts appear on the row in this order.
void ExpectInOrder(const std::string& row, const std::vector<std::string>& texts) {
  // Each search starts after the end of the text found before, so one stretch of the row cannot
  // satisfy two texts and a wrong order fails.
  size_t at = 0;
  for (const std::string& t : texts) {
    const size_t found = row.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " in [" << row << "]";
    at = found + t.size();
  }
}

TEST_F(EditorTest, TheMenuBarAndTheStatusLineShowTheirTexts) {
  Run();
  ExpectInOrder(Row(0), {" File ", " Edit ", " Search ", " Windows "});
  ExpectInOrder(Row(24), {"F2 Save", "F3 Open", "Alt-F3 Close", "F5 Zoom", "F6 Next", "F10 Menu"});
  EXPECT_EQ(Row(24).find("Ctrl"), std::string::npos);

  struct Menu {
    const char* keys;
    std::vector<std::vector<std::string>> rows;
  };
  const Menu menus[] = {
      {"{A-f}", {{"New"}, {"Open...", "F3"}, {"Save", "F2"}, {"Save as..."}, {"Save all"},
                 {"Change dir..."}, {"DOS shell"}, {"Exit", "Alt+X"}}},
      {"{A-e}", {{"Undo"}, {"Cut", "Shift+Del"}, {"Copy", "Ctrl+Ins"}, {"Paste", "Shift+Ins"},
                 {"Clear", "Ctrl+Del"}}},
      {"{A-s}", {{"Find..."}, {"Replace..."}, {"Search again"}}},
      {"{A-w}", {{"Tile"}, {"Cascade"}, {"Close all"}, {"Size/Move", "Ctrl+F5"}, {"Zoom", "F5"},
                 {"Next", "F6"}, {"Previous", "Shift+F6"}, {"Close", "Alt+F3"}, {"Calculator"}}},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.keys);
    Keys(m.keys);
    Run();
    // The row never moves back, so the search for "Close" goes on from "Previous" and cannot stop
    // at "Close all" higher up. It ends before row 24, because the status line has its own "Save",
    // "Zoom" and "Next".
    int y = 2;
    for (const std::vector<std::string>& row : m.rows) {
      while (y < 24 && Row(y).find(row[0]) == std::string::npos) ++y;
      ASSERT_LT(y, 24) << row[0];
      ExpectInOrder(Row(y), row);
    }
    // The menu has to be closed again, so that the next Alt key opens its menu from the same
    // starting state.
    Keys("{Esc}");
    Run();
  }
}

TEST_F(EditorTest, EditingCommandsAreOffUntilAnEditorAllowsThem) {
  const int editing[] = {kCut,  kCopy,    kPaste,   kUndo,        kClear,
                         kSave, kSaveAs,  kFind,    kReplace,     kSearchAgain};
  Run();
  for (int c : editing) EXPECT_FALSE(Enabled(c)) << c;

  app.PutEvent(ui::Event::OfCommand(kNew));
  Run();
  for (int c : {kSave, kSaveAs, kFind, kReplace, kSearchAgain})
    EXPECT_TRUE(Enabled(c)) << c;
  // The new text is empty: there is nothing selected to cut, nothing copied to paste and no edit
  // to undo.
  for (int c : {kCut, kCopy, kClear, kPaste, kUndo}) EXPECT_FALSE(Enabled(c)) << c;

  // Shift+Left selects the "b" just typed, which turns on the commands that need a selection; the
  // typing itself gives Undo something to take back.
  Keys("ab{S-Left}");
  Run();
  for (int c : {kCut, kCopy, kClear, kUndo}) EXPECT_TRUE(Enabled(c)) << c;
  EXPECT_FALSE(Enabled(kPaste));
  // Copying fills the clipboard with "b", and End then drops the selection. Paste and Cut
  // therefore change places: one goes on, the other off.
  Keys("{C-Ins}{End}");
  Run();
  EXPECT_TRUE(Enabled(kPaste));
  EXPECT_FALSE(Enabled(kCut));

  // A disabled menu item does nothing: Cut with no selection leaves the clipboard alone.
  Keys("{S-Del}{S-Ins}");
  Run();
  // The "b" copied earlier is pasted after "ab". Had the disabled Cut replaced the clipboard with
  // an empty selection, the text would still be "ab".
  EXPECT_EQ(Front(app)->GetEditor().Buffer().Bytes(), "abb");

  // Close all asks about the modified text; No drops it.
  Keys("{A-w}on");
  Run();
  EXPECT_TRUE(EditWindows(app).empty());
  for (int c : editing) EXPECT_FALSE(Enabled(c)) << c;
}

TEST_F(EditorTest, CtrlF5ResizesTheWindowThoughTheStatusLineHasNoSuchKey) {
  app.PutEvent(ui::Event::OfCommand(kNew));
  // Ctrl+F5 starts resizing, Shift with an arrow moves the lower right corner by one cell, and
  // Enter accepts. Two steps left and one up take 2 from x2 and 1 from y2, while the upper left
  // corner stays.
  Keys("{C-F5}{S-Left}{S-Left}{S-Up}{Enter}");
  Run();
  const ui::Rect desk = app.GetDesktop().Extent();
  EXPECT_EQ(Front(app)->Bounds(), (ui::Rect{0, 0, desk.x2 - 2, desk.y2 - 1}));
}

// The second starts a cell further in, so that the first is seen behind it; both reach the
// desktop's lower right corner. Once none is shown, a new one fills the desktop again.
TEST_F(EditorTest, NewTwiceStacksTwoUntitledWindowsTheSecondOffsetFromTheFirst) {
  Keys("{A-f}n{A-f}n");
  Run();
  const std::vector<EditWindow*> windows = EditWindows(app);
  ASSERT_EQ(windows.size(), 2u);
  const ui::Rect desk = app.GetDesktop().Extent();
  EXPECT_EQ(windows[0]->Bounds(), desk);
  EXPECT_EQ(windows[1]->Bounds(), (ui::Rect{1, 1, desk.x2, desk.y2}));
  for (EditWindow* w : windows) EXPECT_EQ(w->Title(), "Untitled");
  EXPECT_TRUE(windows[1]->GetState(ui::kFocused));
  EXPECT_TRUE(Shows(" Untitled "));
  // The hidden clipboard window is there too, but never shown.
  ASSERT_NE(app.ClipboardWindow(), nullptr);
  EXPECT_FALSE(app.ClipboardWindow()->GetState(ui::kVisible));
}

// The terminal shows a message in place of a screen that is too small: what is typed then waits,
// and happens once the user sees the screen again.
TEST_F(EditorTest, KeysWaitWhileTheTerminalIsTooSmall) {
  EditWindow* w = app.OpenEditor("", true);
  term.Resize(60, 20);
  Keys("abc{A-x}");
  Run();
  EXPECT_EQ(w->GetEditor().Buffer().Bytes(), "");
  // No new keys are queued here: the text and the question checked below come from the script that
  // was held back at 60 by 20.
  term.Resize(80, 25);
  Run();
  EXPECT_EQ(w->GetEditor().Buffer().Bytes(), "abc");
  EXPECT_TRUE(Shows("Save untitled file?"));  // Alt+X came after the text, in its turn
}

// Goes from no window to an editor, back to none and then to a calculator alone, so that both
// turning the commands on and turning them off are checked.
TEST_F(EditorTest, WindowCommandsAreOffWhileNoWindowIsShown) {
  const int window[] = {ui::kTile, ui::kCascade, ui::kCloseAll, ui::kResize, ui::kZoom,
                        ui::kNext,  ui::kPrevious, ui::kClose};
  Run();
  for (int c : window) EXPECT_FALSE(Enabled(c)) << c;
  Keys("{A-f}n");
  Run();
  for (int c : window) EXPECT_TRUE(Enabled(c)) << c;
  Keys("{A-F3}");
  Run();
  for (int c : window) EXPECT_FALSE(Enabled(c)) << c;
  Keys("{A-w}l");  // a calculator is a window too, though not one to tile
  Run();
  for (int c : {ui::kCloseAll, ui::kClose}) EXPECT_TRUE(Enabled(c)) << c;
  for (int c : {ui::kTile, ui::kCascade}) EXPECT_FALSE(Enabled(c)) << c;
}

TEST_F(EditorTest, OutOfMemoryIsReportedAsAnError) {
  Run();
  // The message is opened by a direct call and not through Run, so the exception for a script
  // without further keys has to be caught here.
  try {
    app.OutOfMemory();
  } catch (const terminal::ScriptExhausted&) {
  }
  // The message is looked for in two pieces because it wraps in its box, and the recorded screen
  // has a line break after each row.
  EXPECT_TRUE(WasShown("Not enough memory for this"));
  EXPECT_TRUE(WasShown("operation."));
  EXPECT_TRUE(WasShown(" Error "));
  EXPECT_TRUE(WasShown("OK"));
}

// A name past 79 characters names the file itself, not a shorter one: only the title is cut.
TEST_F(EditorTest, ALongFileNameOpensAndSavesTheFileItNames) {
  Work(scratch);
  const std::string dir = std::string(60, 'd');
  fs::create_directories(dir + "/other_level");
  // The name is 8 + 60 + 13 + 8 = 89 characters long. "../work/" leads back to the current
  // directory, so the name is longer than its place on disk needs.
  const std::string name = "../work/" + dir + "/other_level/DEEP.TXT";
  WriteAll(name, "deep");
  EditWindow* w = app.OpenEditor(name, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetEditor().FileName(), name);
  EXPECT_EQ(w->GetEditor().Buffer().Bytes(), "deep");
  // The title may lose characters from its middle, but the file's own name at the end must stay
  // readable.
  EXPECT_EQ(w->Title(), ShortenedInTheMiddle(name, 64));
  EXPECT_NE(w->Title().find("DEEP.TXT"), std::string::npos);
  w->GetEditor().Buffer().InsertText("the ");
  ASSERT_TRUE(w->GetEditor().Save());
  EXPECT_EQ(ReadAll(name), "the deep");
  // The working directory still holds one entry, the long directory made above, so saving has left
  // no stray file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(EditorTest, TheOpenDialogListsTxtFilesAndOpensTheNameTyped) {
  Work(scratch);
  WriteAll("ALPHA.TXT", "alpha text");
  WriteAll("beta.txt", "beta");
  WriteAll("GAMMA.DAT", "no");
  fs::create_directory("SUB");
  Keys("{F3}");
  // When the keys run out, the exception leaves the open dialog and its last picture stays on the
  // screen for the checks. The next script therefore opens the dialog again with F3.
  Run();
  EXPECT_TRUE(Shows("Open file"));
  EXPECT_TRUE(Shows("*.TXT"));
  EXPECT_TRUE(Shows("ALPHA.TXT"));
  EXPECT_TRUE(Shows("beta.txt"));
  EXPECT_TRUE(Shows("SUB/"));
  EXPECT_TRUE(Shows(".."));
  EXPECT_FALSE(Shows("GAMMA.DAT"));
  // The name is matched without regard to case.
  Keys("{F3}alpha.txt{Enter}");
  Run();
  EditWindow* w = Front(app);
  ASSERT_NE(w, nullptr);
  // The window takes the name as it is spelled on disk, not as it was typed.
  EXPECT_EQ(w->GetEditor().FileName(), "ALPHA.TXT");
  EXPECT_EQ(w->GetEditor().Buffer().Bytes(), "alpha text");
  EXPECT_EQ(w->Bounds(), app.GetDesktop().Extent());
  EXPECT_TRUE(Shows("alpha text"));
}

TEST_F(EditorTest, TheOpenDialogListsByATypedWildcardAndWalksIntoADirectory) {
  Work(scratch);
  WriteAll("ONE.TXT", "");
  fs::create_directory("SUB");
  WriteAll("SUB/INNER.TXT", "inner");
  WriteAll("SUB/OTHER.DAT", "");
  // A typed wildcard does not open a file: it replaces the mask, and the list is read again with
  // the dialog still open.
  Keys("{F3}*.DAT{Enter}");
  Run();
  EXPECT_FALSE(Shows("ONE.TXT"));
  // Entering a directory keeps the typed mask, so SUB shows OTHER.DAT and leaves out INNER.TXT.
  Keys("{F3}*.DAT{Enter}SUB{Enter}");
  Run();
  EXPECT_TRUE(Shows("OTHER.DAT"));
  EXPECT_FALSE(Shows("INNER.TXT"));
  Keys("{F3}*.DAT{Enter}SUB{Enter}INNER.TXT{Enter}");
  Run();
  ASSERT_NE(Front(app), nullptr);
  // A typed name opens even though it does not fit the current mask *.DAT, and it is kept relative
  // to the directory the dialog started in.
  EXPECT_EQ(Front(app)->GetEditor().FileName(), "SUB/INNER.TXT");
  EXPECT_EQ(Front(app)->GetEditor().Buffer().Bytes(), "inner");
}

TEST_F(EditorTest, CancellingTheOpenDialogOpensNothing) {
  Work(scratch);
  Keys("{F3}{Esc}");
  Run();
  EXPECT_TRUE(EditWindows(app).empty());
}

TEST_F(EditorTest, TextWrittenInAnUntitledWindowIsSavedUnderTheNameAsked) {
  Work(scratch);
  Keys("{A-f}nfirst{Enter}second{F2}NEW.TXT{Enter}");
  Run();
  EXPECT_TRUE(WasShown("Save file as"));
  // Enter in a new text is stored as CR LF, and saving writes the bytes unchanged. F2 asks for a
  // name first because the window has none.
  EXPECT_EQ(ReadAll("NEW.TXT"), "first\r\nsecond");
  EXPECT_EQ(Front(app)->Title(), "NEW.TXT");
  EXPECT_FALSE(Enabled(kCut));
}

TEST_F(EditorTest, SavingOverAFileLeavesTheOldTextInTheBackup) {
  Work(scratch);
  WriteAll("NOTES.TXT", "old\nlines\n");
  app.OpenEditor("NOTES.TXT", true);
  Keys("{C-End}new{F2}");
  Run();
  // The bare LF line ends survive the save: loading and saving do not turn them into CR LF. The
  // backup takes the same name with the extension BAK.
  EXPECT_EQ(ReadAll("NOTES.TXT"), "old\nlines\nnew");
  EXPECT_EQ(ReadAll("NOTES.BAK"), "old\nlines\n");
}

TEST_F(EditorTest, AFailedSaveIsReportedAndTheTextStays) {
  Work(scratch);
  // The directory "gone" does not exist. Opening still gives an empty window under that name, and
  // the trouble first shows when F2 tries to create the file.
  app.OpenEditor("gone/NOTES.TXT", true);
  Keys("text{F2}{Enter}");
  Run();
  EXPECT_TRUE(WasShown("Error creating file"));
  EXPECT_TRUE(WasShown("gone/NOTES.TXT."));
  // Enter has closed the message, so it is found among the earlier screens but no longer on the
  // current one.
  EXPECT_FALSE(Shows("Error creating file"));
  EXPECT_EQ(Front(app)->GetEditor().Buffer().Bytes(), "text");
}

TEST_F(EditorTest, ClosingAModifiedFileAsksWhetherToSaveIt) {
  Work(scratch);
  WriteAll("NOTES.TXT", "old");
  app.OpenEditor("NOTES.TXT", true);
  // Esc at the question cancels the close itself, so the window must still be there for the second
  // attempt, which answers No.
  Keys("x{A-F3}{Esc}");
  Run();
  EXPECT_TRUE(WasShown("NOTES.TXT has been"));
  EXPECT_TRUE(WasShown("Yes"));
  ASSERT_EQ(EditWindows(app).size(), 1u);
  Keys("{A-F3}n");
  Run();
  EXPECT_TRUE(EditWindows(app).empty());
  EXPECT_EQ(ReadAll("NOTES.TXT"), "old");
}

TEST_F(EditorTest, LeavingWithModifiedTextAsksAndCancelStays) {
  Work(scratch);
  Keys("{A-f}nhello{A-x}{Esc}");
  // False means that the editor is still running: Esc at the question called off the exit, not
  // just the saving.
  EXPECT_FALSE(Run());
  EXPECT_TRUE(WasShown("Save untitled file?"));
  // Yes on an untitled text leads on to the name dialog, and the editor ends once the file is
  // written, so this Run returns true.
  Keys("{A-x}yHELLO.TXT{Enter}");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(WasShown("Save file as"));
  EXPECT_EQ(ReadAll("HELLO.TXT"), "hello");
}

TEST_F(EditorTest, LeavingAsksAboutTheFrontWindowFirst) {
  Work(scratch);
  WriteAll("A.TXT", "a");
  WriteAll("B.TXT", "b");
  app.OpenEditor("A.TXT", true);
  Keys("1");
  // Keys go to the window in front when they are played, not when they are queued. The "1" has to
  // be played before B.TXT opens, or it would land there.
  Run();
  app.OpenEditor("B.TXT", true);
  Keys("2{A-x}");
  EXPECT_FALSE(Run());
  std::string first;
  // The recorded screens are in the order shown, so the first one with the question tells which
  // window was asked about first. If no question came, the string stays empty and the check below
  // fails.
  for (const std::string& screen : term.shown)
    if (screen.find("has been modified") != std::string::npos) {
      first = screen;
      break;
    }
  EXPECT_NE(first.find("B.TXT has been modified. Save?"), std::string::npos) << first;
}

TEST_F(EditorTest, SaveAllSavesEveryModifiedWindow) {
  Work(scratch);
  WriteAll("A.TXT", "a");
  WriteAll("B.TXT", "b");
  app.OpenEditor("A.TXT", true);
  Keys("1");
  Run();
  app.OpenEditor("B.TXT", true);
  Keys("2{A-f}l");
  Run();
  // The cursor starts at the beginning of an opened file, so each typed digit stands before the
  // old text.
  EXPECT_EQ(ReadAll("A.TXT"), "1a");
  EXPECT_EQ(ReadAll("B.TXT"), "2b");
}

TEST_F(EditorTest, SaveAllAsksANameForEachUntitledWindow) {
  Work(scratch);
  for (const char* text : {"one", "two", "three"}) {
    app.OpenEditor("", true);
    Keys(text);
    // Each text is played before the next window opens, so "one" ends up at the back and "three"
    // in front.
    Run();
  }
  // Each untitled text is in front while its name is asked.
  std::vector<std::string> inFront;
  // The replacement notes the front window's text when a name is asked for, then passes the call
  // on to the standard dialog, so the scripted names are still typed into a real one.
  app.Shared().dialog = [&](ui::Application& a, EditorDialog kind, EditorDialogData& data) {
    if (kind == EditorDialog::kSaveAs) inFront.push_back(Front(app)->GetEditor().Buffer().Bytes());
    return StdEditorDialog(a, kind, data);
  };
  EditWindow* front = Front(app);
  // The windows are asked from front to back, so the names are given in that order: "three"
  // becomes C.TXT, "two" B.TXT and "one" A.TXT.
  Keys("{A-f}lC.TXT{Enter}B.TXT{Enter}A.TXT{Enter}");
  Run();
  EXPECT_EQ(inFront, (std::vector<std::string>{"three", "two", "one"}));
  EXPECT_EQ(Front(app), front) << "the window in front before is in front again";
  EXPECT_EQ(ReadAll("A.TXT"), "one");
  EXPECT_EQ(ReadAll("B.TXT"), "two");
  EXPECT_EQ(ReadAll("C.TXT"), "three");
}

TEST_F(EditorTest, ChangingTheDirectoryChangesWhatTheBrowserListsAfterwards) {
  const fs::path work = Work(scratch);
  fs::create_directory("INNER");
  WriteAll("INNER/ONLY.TXT", "");
  Keys("{A-f}c");
  Run();
  EXPECT_TRUE(Shows("Change Directory"));
  EXPECT_TRUE(Shows("INNER"));
  Keys("{A-f}cINNER{Enter}");
  Run();
  EXPECT_EQ(fs::current_path(), work / "INNER");
  Keys("{A-x}");
  EXPECT_TRUE(Run());
  // The listing is built after the editor has ended. It finds ONLY.TXT because the dialog changed
  // the current directory of the process, which outlasts the editor.
  terminal::TextScreen screen;
  const browser::Listing listing = browser::BuildListing(screen, browser::kConvertMode);
  bool listed = false;
  for (const browser::DirEntry& e : listing) listed |= e.name == "ONLY.TXT";
  EXPECT_TRUE(listed);
}

TEST_F(EditorTest, TheChangeDirectoryDialogRefusesAMissingDirectoryAndRevertGoesBack) {
  const fs::path work = Work(scratch);
  fs::create_directory("A");
  // The first Enter tries the missing directory, the second closes the message and Esc leaves the
  // dialog, which must not have moved the current directory.
  Keys("{A-f}cnowhere{Enter}{Enter}{Esc}");
  Run();
  EXPECT_TRUE(WasShown("Invalid directory."));
  EXPECT_EQ(fs::current_path(), work);
  Keys("{A-f}cA{A-c}");  // Chdir shows A's tree without leaving the dialog
  Run();
  // The name line shows the end of A's path (all of it when the path is short).
  const std::string a = (work / "A").string();
  // The smaller of the length and 30 keeps the start position from wrapping below zero when the
  // path is shorter than 30 characters.
  EXPECT_TRUE(Shows(a.substr(a.size() - std::min<size_t>(a.size(), 30))));
  Keys("{A-f}cA{A-c}{A-r}{Enter}");
  Run();
  EXPECT_EQ(fs::current_path(), work);
}

TEST_F(EditorTest, EachCalculatorCommandOpensOneMoreCalculator) {
  Keys("{A-w}l{A-w}l");
  Run();
  std::vector<ui::Window*> calculators;
  for (ui::Window* w : app.GetDesktop().Windows())
    if (dynamic_cast<PocketCalculator*>(w)) calculators.push_back(w);
  ASSERT_EQ(calculators.size(), 2u);
  // The second is a cell right of and below the first, so that both are seen.
  EXPECT_EQ(calculators[1]->Bounds(), calculators[0]->Bounds().Moved(1, 1));
  // The keys go to the calculator opened last, which has the focus; Enter works out the sum.
  Keys("12+30{Enter}");
  Run();
  EXPECT_TRUE(Shows(" 42 "));
}

TEST_F(EditorTest, FindSelectsWhatItFindsAndSaysWhenNothingIsFound) {
  app.OpenEditor("", true);
  Keys("alpha beta gamma beta{C-Home}{C-q}fbeta{Enter}");
  Run();
  EXPECT_TRUE(WasShown("Text to find"));
  FileEditor& e = Front(app)->GetEditor();
  // Ranges are byte offsets with the end left out. "alpha " takes 0 to 5, so the first "beta" is 6
  // to 10; "gamma " takes 11 to 16, so the second is 17 to 21.
  EXPECT_EQ(e.Buffer().CurrentSelection().AsRange(), (textbuf::Range{6, 10}));
  Keys("{C-l}");
  Run();
  EXPECT_EQ(e.Buffer().CurrentSelection().AsRange(), (textbuf::Range{17, 21}));
  Keys("{C-l}");
  Run();
  // Searching on from the last match does not wrap round to the first "beta".
  EXPECT_TRUE(Shows("Search string not found."));
}

TEST_F(EditorTest, ReplaceAsksAtEachPlaceWithYesNoAndCancel) {
  app.OpenEditor("", true);
  // The prompt is on by default; Replace all is turned on with its hot key.
  Keys("one two one two one{C-Home}{C-q}aone{Tab}1{A-r}{Enter}yny");
  Run();
  EXPECT_TRUE(WasShown("New text"));
  EXPECT_TRUE(WasShown("Replace this occurence?"));
  FileEditor& e = Front(app)->GetEditor();
  // The answers were yes, no, yes: the first and third "one" are replaced, and the refused second
  // one stays.
  EXPECT_EQ(e.Buffer().Bytes(), "1 two one two 1");
  // The replacements are one undo step.
  Keys("{C-u}");
  Run();
  EXPECT_EQ(e.Buffer().Bytes(), "one two one two one");
}

// The question would be centred on screen rows 9 to 15; the match on row 12 stays in sight.
TEST_F(EditorTest, TheReplaceQuestionDoesNotCoverTheMatch) {
  EditWindow* w = app.OpenEditor("", true);
  w->GetEditor().Buffer().Load(std::string(10, '\n') + std::string(30, ' ') + "target here");
  w->GetEditor().TextChanged();
  Keys("{C-q}atarget{Tab}goal{A-r}{Enter}");
  Run();
  ASSERT_TRUE(Shows("Replace this occurence?"));
  EXPECT_NE(Row(12).find("target here"), std::string::npos) << Row(12);
}

// One pass through the Replace dialog. Tab goes from the text to find to the new text, and the Alt
// keys switch options; Alt+P turns off the prompt, so that no questions have to be answered. The
// expected string is the whole buffer afterwards.
struct ReplaceCase {
  const char* what;
  const char* keys;  // after the dialog has opened on the text below
  const char* expected;
};

TEST_F(EditorTest, ReplaceFollowsItsOptions) {
  const char* text = "Cat cat concat cat.";
  // The text has "Cat" at 0, "cat" at 4, "cat" inside "concat" at 11 and "cat" at 15. Matching
  // case spares the first, whole words spare the third, and both together change just those at 4
  // and 15.
  const ReplaceCase cases[] = {
      {"without replace all, the next place only", "cat{Tab}dog{A-p}{Enter}", "dog cat concat cat."},
      {"replace all, any case", "cat{Tab}dog{A-p}{A-r}{Enter}", "dog dog condog dog."},
      {"replace all, case sensitive", "cat{Tab}dog{A-p}{A-r}{A-c}{Enter}", "Cat dog condog dog."},
      {"replace all, whole words", "cat{Tab}dog{A-p}{A-r}{A-w}{Enter}", "dog dog concat dog."},
      {"replace all, both", "cat{Tab}dog{A-p}{A-r}{A-w}{A-c}{Enter}", "Cat dog concat dog."},
      {"cancel changes nothing", "cat{Tab}dog{Esc}", "Cat cat concat cat."},
      {"replace all is one undo step", "cat{Tab}dog{A-p}{A-r}{Enter}{C-u}", "Cat cat concat cat."},
      {"search again replaces the next place", "cat{Tab}dog{A-p}{Enter}{C-l}", "dog dog concat cat."},
      {"text not there", "cow{Tab}dog{A-p}{A-r}{Enter}{Enter}", "Cat cat concat cat."},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh settings, as in a new editor.
    app.Shared().search = {};
    app.Shared().last = EditorShared::LastSearch::kNone;
    // The windows of earlier cases stay open behind this one, which is in front and so gets the
    // keys.
    EditWindow* w = app.OpenEditor("", true);
    w->GetEditor().Buffer().Load(text);
    w->GetEditor().TextChanged();
    Keys("{C-q}a");
    Keys(c.keys);
    Run();
    EXPECT_EQ(w->GetEditor().Buffer().Bytes(), c.expected);
    // WasShown looks at every screen since the test began, so the case whose text is missing has
    // to come last: after it, the message would count as shown for any further case.
    EXPECT_EQ(WasShown("Search string not found."), std::string_view(c.keys).starts_with("cow"));
  }
}

TEST_F(EditorTest, FindFollowsItsOptions) {
  struct Case {
    const char* keys;
    // Where the match should begin, or 99, which is past the end of the 19-byte text, when nothing
    // should be found.
    size_t begin;
  };
  // "Cat cat concat cat."
  const Case cases[] = {
      {"cat{Enter}", 0}, {"cat{A-c}{Enter}", 4}, {"concat{Enter}", 8}, {"at{A-w}{Enter}", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Without this the case-sensitive option set by the second case could carry over into the
    // later ones.
    app.Shared().search = {};
    EditWindow* w = app.OpenEditor("", true);
    w->GetEditor().Buffer().Load("Cat cat concat cat.");
    w->GetEditor().TextChanged();
    Keys("{C-q}f");
    Keys(c.keys);
    Run();
    const textbuf::Selection s = w->GetEditor().Buffer().CurrentSelection();
    if (c.begin == 99) {
      EXPECT_TRUE(s.Empty());
      EXPECT_TRUE(Shows("Search string not found."));
      Keys("{Enter}");
      Run();
    } else {
      EXPECT_EQ(s.AsRange().begin, c.begin);
    }
  }
}

TEST_F(EditorTest, TheFoundTextIsScrolledIntoView) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "filler line\r\n";
  text += "needle here\r\n";
  EditWindow* w = app.OpenEditor("", true);
  w->GetEditor().Buffer().Load(text);
  w->GetEditor().TextChanged();
  Keys("{C-q}fneedle{Enter}");
  Run();
  EXPECT_TRUE(Shows("needle here"));
  // The cursor stands after the match, so taking off the 6 letters of "needle" gives its first
  // cell. The 1 is the left frame, the 2 the menu bar and top frame, and Delta is what has been
  // scrolled away. The attribute must be that of selected text.
  EXPECT_EQ(term.Shown().At(1 + w->GetEditor().CursorLocation().x - 6 - w->GetEditor().Delta().x,
                           2 + w->GetEditor().CursorLocation().y - w->GetEditor().Delta().y).attr,
            0x71);
}

}  // namespace
}  // namespace calcport::editor

namespace calcport::editor {
namespace {

// Gives the application a real shell runner; the plain fixture passes an empty one, which leaves
// the DOS shell command off.
class DosShellTest : public testing::EditorTest {
 protected:
  DosShellTest() : EditorTest(80, 25, RunDosShell) {}
};

TEST_F(DosShellTest, TheShellRunsOnTheTerminalGivenBackAndTheScreenIsDrawnAgain) {
  const std::filesystem::path work = Work(scratch);
  const std::filesystem::path shell = work / "shell.sh";
  testing::WriteAll(shell, "#!/bin/sh\necho ran > shell-ran\n");
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  const char* previous = std::getenv("SHELL");
  // The value is copied because the next setenv may invalidate what getenv returned. After that
  // the old pointer serves just to tell whether SHELL was set at all.
  const std::string saved = previous ? previous : "";
  setenv("SHELL", shell.c_str(), 1);
  Run();
  // Counted after a first run has drawn the screen, so a higher count later shows that it was
  // drawn again after the shell.
  const uint64_t presents = term.Presents();
  Keys("{A-f}d");
  Run();
  if (previous) setenv("SHELL", saved.c_str(), 1);
  else unsetenv("SHELL");
  // The script writes to a relative name, so the file also shows that the shell started in the
  // editor's current directory.
  EXPECT_EQ(testing::ReadAll(work / "shell-ran"), "ran\n");
  EXPECT_FALSE(term.Suspended());
  EXPECT_GT(term.Presents(), presents);
  EXPECT_TRUE(Shows("F10 Menu"));
}

// The shell's own exit status is the user's business: a shell left with "exit" after a
// command that was not found ends with 127, and it did run.
TEST_F(DosShellTest, OnlyAShellThatCannotStartIsReported) {
  const std::filesystem::path work = Work(scratch);
  const std::filesystem::path shell = work / "shell.sh";
  testing::WriteAll(shell, "#!/bin/sh\nexit 127\n");
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  const char* previous = std::getenv("SHELL");
  const std::string saved = previous ? previous : "";
  // The first path is a script that runs and ends with 127, the second does not exist. Only the
  // second may bring up the message.
  const std::pair<std::filesystem::path, bool> cases[] = {{shell, false},
                                                          {work / "no-such-shell", true}};
  for (const auto& [path, reported] : cases) {
    setenv("SHELL", path.c_str(), 1);
    Keys("{A-f}d");
    Run();
    EXPECT_EQ(Shows("Could not start the shell."), reported) << path;
    // Closes the message, where there is one, before the next case.
    Keys("{Esc}");
    Run();
  }
  if (previous) setenv("SHELL", saved.c_str(), 1);
  else unsetenv("SHELL");
}

TEST_F(EditorTest, WithoutAShellTheDosShellCommandIsOff) {
  EXPECT_FALSE(Enabled(kDosShell));
}

TEST(UserShell, IsShellOrElseBinSh) {
  const char* previous = std::getenv("SHELL");
  const std::string saved = previous ? previous : "";
  setenv("SHELL", "/bin/zsh", 1);
  EXPECT_EQ(UserShell(), "/bin/zsh");
  unsetenv("SHELL");
  EXPECT_EQ(UserShell(), "/bin/sh");
  // If SHELL was not set before, nothing is left to do, as it has just been unset above.
  if (previous) setenv("SHELL", saved.c_str(), 1);
}

}  // namespace
}  // namespace calcport::editor

namespace calcport::editor {
namespace {

class LargeScreenTest : public testing::EditorTest {
 protected:
  LargeScreenTest() : EditorTest(132, 43) {}
};

TEST_F(LargeScreenTest, TheEditorUsesTheWholeScreenAndFollowsItsSize) {
  Keys("{A-f}n");
  Run();
  EXPECT_NE(Row(42).find("F10 Menu"), std::string::npos);
  EditWindow* w = Front(app);
  ASSERT_NE(w, nullptr);
  // The height is the 43 rows less the menu bar and the status line; after the resize, 30 rows
  // leave 28 in the same way.
  EXPECT_EQ(w->Bounds(), (ui::Rect{0, 0, 132, 41}));
  EXPECT_EQ(term.Shown().At(131, 1).ch, 0xBB);
  term.Resize(100, 30);
  Run();
  EXPECT_EQ(w->Bounds(), (ui::Rect{0, 0, 100, 28}));
  EXPECT_NE(Row(29).find("F10 Menu"), std::string::npos);
  // The frame character seen in column 131 must now be in column 99, the last one of the narrower
  // screen.
  EXPECT_EQ(term.Shown().At(99, 1).ch, 0xBB);
}

}  // namespace
}  // namespace calcport::editor

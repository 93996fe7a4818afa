// Saving and loading in the file editor: exact bytes, the backup copy, writes that fail without
// losing text, and the questions asked before modified text is lost.
#include "editor/file_editor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/scratch_directory.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/ui_test_support.h"

namespace calcport::editor {
namespace {

using namespace ui;

namespace fs = std::filesystem;

// Runs the file editor on real files in a scratch directory and checks the bytes on disk
// afterwards. A test writes its files, opens an edit window on one, changes the buffer, then calls
// a save, a close check or a rescue. The dialogs are replaced by a function that logs each
// question with its name and returns the preset answer, so no user is needed. Both logs grow for
// the length of a test, so a test clears them before a step whose questions it counts afresh.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Since everything in the current directory is listed, a forgotten temporary file shows up too.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileEditorTest : public ui::testing::UiTest {
 protected:
  FileEditorTest() {
    fs::create_directory(scratch.Path() / "work");
    fs::current_path(scratch.Path() / "work");
    shared.app = &app;
    // The answer is read when the question is asked, so a test may change it after opening a
    // window. One answer serves every question in a chain.
    shared.dialog = [this](Application&, EditorDialog kind, EditorDialogData& data) {
      asked.push_back(kind);
      askedNames.push_back(data.name);
      // The proposed name is logged before this overwrites it, so askedNames holds what the editor
      // offered and not what the user typed.
      if (kind == EditorDialog::kSaveAs) data.name = saveAsName;
      return answer;
    };
  }
  // The application takes over the window, and the returned reference points into it. The window
  // is inserted even when its file could not be read, which lets a test look at Loaded()
  // afterwards.
  FileEditor& Open(const std::string& name) {
    auto w = std::make_unique<EditWindow>(app.GetDesktop().Extent(), name, shared);
    return static_cast<EditWindow*>(app.InsertWindow(std::move(w)))->GetEditor();
  }

  calcport::testing::ScratchDirectory scratch;
  EditorShared shared;
  std::vector<EditorDialog> asked;
  std::vector<std::string> askedNames;
  // A question that a test did not prepare for is refused.
  int answer = kCancel;
  std::string saveAsName;
};

// Only a dot inside the last path component starts an extension, and a leading dot does not:
// "dir.d/NOTES" and ".profile" get the suffix added, while "a.b.txt" loses just its last part.
TEST(BackupName, TheExtensionBecomesBakOrSav) {
  const std::pair<std::string, std::string> cases[] = {
      {"NOTES.TXT", "NOTES.BAK"}, {"README", "README.BAK"}, {"dir.d/NOTES", "dir.d/NOTES.BAK"},
      {"a.b.txt", "a.b.BAK"},     {".profile", ".profile.BAK"}};
  for (const auto& [name, backup] : cases) {
    EXPECT_EQ(BackupName(name), backup) << name;
    // Cuts the three letters BAK and puts SAV there, so NOTES.BAK gives NOTES.SAV: both names
    // follow one rule.
    EXPECT_EQ(RescueName(name), backup.substr(0, backup.size() - 3) + "SAV") << name;
  }
}

TEST(ShortenedInTheMiddle, KeepsTheStartAndTheEndWithTheName) {
  const std::string path = "../long_dir/other_level/DEEP.TXT";  // 32 characters
  EXPECT_EQ(ShortenedInTheMiddle(path, 40), path);
  EXPECT_EQ(ShortenedInTheMiddle(path, 32), path);
  // The three dots leave 17 of 20 characters: 8 go to the start, "../long_", and 9 to the end,
  // "/DEEP.TXT".
  EXPECT_EQ(ShortenedInTheMiddle(path, 20), "../long_.../DEEP.TXT");
  EXPECT_EQ(ShortenedInTheMiddle(path, 20).size(), 20u);
  // At this width the dots are dropped as well and just the last 4 characters remain.
  EXPECT_EQ(ShortenedInTheMiddle(path, 4), ".TXT");
}

TEST_F(FileEditorTest, EveryByteLoadsAndSavesAsItWas) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Line feeds without a carriage return must survive too, although a new line typed in the editor
  // is stored as a pair.
  all += "bare\nlines\nkept\n";
  WriteAll("ALL.TXT", all);
  FileEditor& e = Open("ALL.TXT");
  ASSERT_TRUE(e.Loaded());
  EXPECT_EQ(e.Buffer().Bytes(), all);
  // Moves to the end so that the insertion appends; a freshly loaded text has its cursor at the
  // start.
  e.Buffer().SetCursor(e.Buffer().Size());
  e.Buffer().InsertText("!");
  ASSERT_TRUE(e.SaveFile());
  EXPECT_EQ(ReadAll("ALL.TXT"), all + "!");
  EXPECT_EQ(ReadAll("ALL.BAK"), all);
  EXPECT_FALSE(e.Modified());
}

TEST_F(FileEditorTest, AMissingFileIsAnEmptyTextSavedOnTheFirstSave) {
  FileEditor& e = Open("NEW.TXT");
  ASSERT_TRUE(e.Loaded());
  EXPECT_FALSE(fs::exists("NEW.TXT"));
  e.Buffer().InsertText("a");
  e.Buffer().InsertNewLine();
  e.Buffer().InsertText("b");
  ASSERT_TRUE(e.Save());
  // InsertNewLine stores a carriage return and a line feed.
  EXPECT_EQ(ReadAll("NEW.TXT"), "a\r\nb");
  EXPECT_FALSE(fs::exists("NEW.BAK"));
  EXPECT_TRUE(asked.empty());
}

TEST_F(FileEditorTest, SavingOverAFileKeepsTheOldTextInTheBackupAndLeavesNoTemporaryFile) {
  WriteAll("NOTES.TXT", "first");
  // A backup is already there, to show that saving replaces it instead of failing or keeping it.
  WriteAll("NOTES.BAK", "older backup");
  FileEditor& e = Open("NOTES.TXT");
  e.Buffer().InsertText("second ");
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(ReadAll("NOTES.TXT"), "second first");
  EXPECT_EQ(ReadAll("NOTES.BAK"), "first");
  // The cursor stands after "second ", so this goes in before "first". What matters is the backup,
  // which must move on to the text of the previous save.
  e.Buffer().InsertText("third ");
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(ReadAll("NOTES.BAK"), "second first");
  EXPECT_EQ(Names(), (std::vector<std::string>{"NOTES.BAK", "NOTES.TXT"}));
}

TEST_F(FileEditorTest, AChangeOfDirectoryDoesNotMoveAnOpenFile) {
  WriteAll("NOTES.TXT", "old");
  fs::create_directory("sub");
  FileEditor& e = Open("NOTES.TXT");
  // The relative name would now point into "sub". The save must still reach the file found at
  // opening, while FileName() keeps the name as it was given.
  fs::current_path("sub");
  e.Buffer().InsertText("new ");
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(ReadAll("../NOTES.TXT"), "new old");
  EXPECT_EQ(ReadAll("../NOTES.BAK"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{});
  EXPECT_EQ(e.FileName(), "NOTES.TXT");
}

TEST_F(FileEditorTest, SavingThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  fs::create_directory("real");
  WriteAll("real/TEXT.TXT", "old");
  fs::create_symlink("real/TEXT.TXT", "LINK.TXT");
  FileEditor& e = Open("LINK.TXT");
  e.Buffer().InsertText("new ");
  ASSERT_TRUE(e.Save());
  EXPECT_TRUE(fs::is_symlink("LINK.TXT"));
  EXPECT_EQ(ReadAll("real/TEXT.TXT"), "new old");
  // The backup lies beside the real file and takes its name from it, not from the link.
  EXPECT_EQ(ReadAll("real/TEXT.BAK"), "old");
}

TEST_F(FileEditorTest, AFileThatCannotBeCreatedIsReportedAndNothingChanges) {
  FileEditor& e = Open("missing/NOTES.TXT");
  e.Buffer().InsertText("text");
  EXPECT_FALSE(e.Save());
  // This is the sole question logged, so opening a name in a directory that does not exist raised
  // no error; the failure comes with the save.
  EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kCreateError}));
  EXPECT_EQ(askedNames.back(), "missing/NOTES.TXT");
  EXPECT_TRUE(e.Modified());
  EXPECT_TRUE(Names().empty());
}

TEST_F(FileEditorTest, AWriteThatFailsLeavesTheOldFileWhole) {
  const std::string old(100, 'o');
  WriteAll("NOTES.TXT", old);
  FileEditor& e = Open("NOTES.TXT");
  e.Buffer().InsertText(std::string(5000, 'n'));
  // Files may grow to 1 KB only: the write of the new text fails half way.
  struct sigaction ignore {}, previous{};
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write return an error that the editor can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Only the soft limit is lowered, because an unprivileged process could not raise the hard limit
  // again.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked later, so that the limit and the signal handler are restored
  // before any expectation can fail and write output.
  const bool saved = e.Save();
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kWriteError}));
  EXPECT_EQ(ReadAll("NOTES.TXT"), old);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NOTES.TXT"}));
  EXPECT_TRUE(e.Modified());
}

TEST_F(FileEditorTest, AFileThatCannotBeReadIsReportedAndNotOpened) {
  // A directory exists under the name but cannot be read as text, unlike a missing file, which
  // opens as an empty text.
  fs::create_directory("DIR.TXT");
  FileEditor& e = Open("DIR.TXT");
  EXPECT_FALSE(e.Loaded());
  EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kReadError}));
  EXPECT_EQ(askedNames.back(), "DIR.TXT");
}

TEST_F(FileEditorTest, ClosingModifiedTextAsksAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    int answer;
    bool valid;
    std::string onDisk;
    EditorDialog question;
  };
  const Case cases[] = {
      {"A.TXT", kYes, true, "new old", EditorDialog::kSaveModified},
      {"B.TXT", kNo, true, "old", EditorDialog::kSaveModified},
      {"C.TXT", kCancel, false, "old", EditorDialog::kSaveModified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(c.name, "old");
    FileEditor& e = Open(c.name);
    EXPECT_TRUE(e.Valid(kClose));  // nothing to ask yet
    e.Buffer().InsertText("new ");
    // Drops whatever was logged in earlier rounds, so that exactly one question is expected from
    // the close check.
    asked.clear();
    answer = c.answer;
    EXPECT_EQ(e.Valid(kClose), c.valid);
    EXPECT_EQ(asked, (std::vector<EditorDialog>{c.question}));
    EXPECT_EQ(askedNames.back(), c.name);
    EXPECT_EQ(ReadAll(c.name), c.onDisk);
  }
}

TEST_F(FileEditorTest, AnUntitledTextAsksToBeSavedAndThenForItsName) {
  FileEditor& e = Open("");
  e.Buffer().InsertText("hello");
  // Yes answers both questions: to save at all, and then to accept the name in the save dialog.
  answer = kYes;
  saveAsName = "HELLO.TXT";
  EXPECT_TRUE(e.Valid(kQuit));
  EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kSaveUntitled, EditorDialog::kSaveAs}));
  EXPECT_EQ(ReadAll("HELLO.TXT"), "hello");
  EXPECT_EQ(e.FileName(), "HELLO.TXT");
  EXPECT_EQ(static_cast<Window*>(e.Owner())->Title(), "HELLO.TXT");
}

TEST_F(FileEditorTest, SaveAsOntoAnotherExistingFileAsksBeforeReplacingIt) {
  struct Case {
    int answer;
    std::string onDisk;
    std::string nameAfter;
  };
  // The save dialog gets the same answer first. No does not stop it there, so both rounds reach
  // the question about replacing, and that is where No ends the save.
  for (const Case& c : {Case{kNo, "other", "MINE.TXT"}, Case{kYes, "mine", "OTHER.TXT"}}) {
    SCOPED_TRACE(c.answer == kYes ? "Yes" : "No");
    // Both files are written anew each round, so neither round depends on what the other left.
    WriteAll("MINE.TXT", "mine");
    WriteAll("OTHER.TXT", "other");
    FileEditor& e = Open("MINE.TXT");
    asked.clear();
    askedNames.clear();
    saveAsName = "OTHER.TXT";
    answer = c.answer;
    EXPECT_EQ(e.SaveAs(), c.answer == kYes);
    EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kSaveAs, EditorDialog::kReplaceFile}));
    EXPECT_EQ(askedNames.back(), "OTHER.TXT");
    EXPECT_EQ(ReadAll("OTHER.TXT"), c.onDisk);
    EXPECT_EQ(e.FileName(), c.nameAfter);
  }
  // Its own file under another spelling is no other file: no question.
  FileEditor& e = Open("MINE.TXT");
  asked.clear();
  // The spelling differs but the file is the same, so comparing the names as text would ask
  // needlessly.
  saveAsName = "./MINE.TXT";
  answer = kOk;
  EXPECT_TRUE(e.SaveAs());
  EXPECT_EQ(asked, std::vector<EditorDialog>{EditorDialog::kSaveAs});
}

TEST_F(FileEditorTest, ASaveAsThatFailsKeepsTheWindowsName) {
  WriteAll("NOTES.TXT", "old");
  FileEditor& e = Open("NOTES.TXT");
  e.Buffer().InsertText("new ");
  saveAsName = "missing/NOTES.TXT";
  answer = kOk;
  EXPECT_FALSE(e.SaveAs());
  EXPECT_EQ(asked, (std::vector<EditorDialog>{EditorDialog::kSaveAs, EditorDialog::kCreateError}));
  // The new name is taken over only once the write has succeeded; otherwise later saves would go
  // to a path that cannot be created.
  EXPECT_EQ(e.FileName(), "NOTES.TXT");
  EXPECT_EQ(static_cast<Window*>(e.Owner())->Title(), "NOTES.TXT");
  EXPECT_TRUE(e.Modified());
  // The question on closing names the file that is there.
  asked.clear();
  askedNames.clear();
  answer = kCancel;
  EXPECT_FALSE(e.Valid(kClose));
  EXPECT_EQ(askedNames.back(), "NOTES.TXT");
}

TEST_F(FileEditorTest, SavingAnUnchangedTextKeepsItsBackup) {
  WriteAll("NOTES.TXT", "first");
  FileEditor& e = Open("NOTES.TXT");
  e.Buffer().InsertText("second ");
  ASSERT_TRUE(e.Save());
  // Nothing has changed since the first save. Writing again would copy "second first" over the
  // backup and lose "first".
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(ReadAll("NOTES.BAK"), "first");
  EXPECT_EQ(ReadAll("NOTES.TXT"), "second first");
  // A file that has gone since is written again.
  fs::remove("NOTES.TXT");
  ASSERT_TRUE(e.Save());
  EXPECT_EQ(ReadAll("NOTES.TXT"), "second first");
}

TEST_F(FileEditorTest, AModifiedTextIsRescuedBesideItsFileAndTheNextOpenSaysSo) {
  fs::create_directory("sub");
  WriteAll("sub/NOTES.TXT", "old");
  FileEditor& notes = Open("sub/NOTES.TXT");
  EXPECT_EQ(notes.Rescue(), "");  // nothing changed, nothing to rescue
  notes.Buffer().InsertText("new ");
  // A text with a file returns the full path of its rescued copy, while an untitled one returns a
  // bare name.
  EXPECT_EQ(notes.Rescue(), (scratch.Path() / "work/sub/NOTES.SAV").string());
  EXPECT_EQ(ReadAll("sub/NOTES.SAV"), "new old");
  EXPECT_EQ(ReadAll("sub/NOTES.TXT"), "old");
  // Untitled texts go into the current directory, each under a name of its own.
  FileEditor& first = Open("");
  FileEditor& second = Open("");
  first.Buffer().InsertText("one");
  second.Buffer().InsertText("two");
  EXPECT_EQ(first.Rescue(), "UNTITLED.SAV");
  // UNTITLED.SAV was taken by the first text a moment ago, so the second gets a number instead of
  // overwriting it.
  EXPECT_EQ(second.Rescue(), "UNTITLED2.SAV");
  EXPECT_EQ(ReadAll("UNTITLED2.SAV"), "two");

  asked.clear();
  askedNames.clear();
  // Opened for its question alone: the rescued copy was written after the file.
  Open("sub/NOTES.TXT");
  EXPECT_EQ(asked, std::vector<EditorDialog>{EditorDialog::kRescueFound});
  EXPECT_EQ(askedNames.back(), "sub/NOTES.SAV");
  // Once the file is newer than its rescued copy, nothing is said.
  fs::last_write_time("sub/NOTES.SAV", fs::last_write_time("sub/NOTES.TXT") - std::chrono::hours(1));
  asked.clear();
  Open("sub/NOTES.TXT");
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace calcport::editor

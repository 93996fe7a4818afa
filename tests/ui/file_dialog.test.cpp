// The file dialog's listing and how it takes a typed name.
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/scratch_directory.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

namespace fs = std::filesystem;

class FileDialogTest : public testing::UiTest {
 protected:
  FileDialogTest() {
    fs::create_directory(scratch.Path() / "work");
    fs::current_path(scratch.Path() / "work");
    for (const char* name : {"b.txt", "A.TXT", "c.dat", ".hidden.txt"}) std::ofstream(name) << name;
    fs::create_directory("zdir");
    fs::create_directory("Adir");
  }
  calcport::testing::ScratchDirectory scratch;
};

TEST_F(FileDialogTest, ListsTheParentTheDirectoriesAndTheMatchingFilesEachSortedWithoutCase) {
  std::vector<std::string> names;
  for (const FileEntry& e : ListDirectory(".", "*.TXT")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "Adir", "zdir", "A.TXT", "b.txt"}));
  const std::vector<FileEntry> all = ListDirectory(".", "*.*");
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(all.back().size, 5);  // "c.dat"
  EXPECT_FALSE(ListDirectory("/", "*")[0].name == "..");
}

TEST_F(FileDialogTest, AWildcardListsByItADirectoryIsEnteredAndANameEndsTheDialog) {
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  EXPECT_EQ(dialog.NameLine().Data(), "*.TXT");

  dialog.SetName("*.dat");
  EXPECT_FALSE(dialog.Valid(kOk));
  EXPECT_EQ(dialog.Wildcard(), "*.dat");
  EXPECT_EQ(dialog.Entries().back().name, "c.dat");

  dialog.SetName("zdir");
  EXPECT_FALSE(dialog.Valid(kOk));
  EXPECT_EQ(dialog.Directory(), (scratch.Path() / "work/zdir").string());
  EXPECT_EQ(dialog.NameLine().Data(), "*.dat");

  dialog.SetName("../B.TXT");  // another case of an existing name means that file
  EXPECT_TRUE(dialog.Valid(kOk));
  EXPECT_EQ(dialog.FileName(), "b.txt");

  dialog.SetName("../zdir/NEW.TXT");
  EXPECT_TRUE(dialog.Valid(kOk));
  EXPECT_EQ(dialog.FileName(), "zdir/NEW.TXT");

  dialog.SetName("../../OUTSIDE.TXT");
  EXPECT_TRUE(dialog.Valid(kOk));
  EXPECT_EQ(dialog.FileName(), (scratch.Path() / "OUTSIDE.TXT").string());

  dialog.SetName("   ");
  EXPECT_FALSE(dialog.Valid(kOk));
  EXPECT_TRUE(dialog.Valid(kCancel));
}

TEST_F(FileDialogTest, TheHighlightedEntryFillsTheNameAndTheInformationLine) {
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  // Tab to the list, Down from ".." over the two directories to the first file.
  term.PushKey(terminal::Key::Tab);
  term.PushKey(terminal::Key::Down);
  term.PushKey(terminal::Key::Down);
  term.PushKey(terminal::Key::Down);
  ExecScript(dialog);
  EXPECT_EQ(dialog.NameLine().Data(), "A.TXT");
  const Point info = Find("A.TXT" + std::string(19, ' ') + "5");
  EXPECT_GE(info.x, 0);
}

TEST_F(FileDialogTest, EnterInTheListWalksIntoTheHighlightedDirectoryAndBackUp) {
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  // Tab to the list, Down from ".." to "Adir", Enter: inside, ".." is highlighted and named.
  term.PushKey(terminal::Key::Tab);
  term.PushKey(terminal::Key::Down);
  term.PushKey(terminal::Key::Enter);
  ExecScript(dialog);
  EXPECT_EQ(dialog.Directory(), (scratch.Path() / "work/Adir").string());
  EXPECT_EQ(dialog.NameLine().Data(), "../*.TXT");
  term.PushKey(terminal::Key::Enter);
  ExecScript(dialog);
  EXPECT_EQ(dialog.Directory(), (scratch.Path() / "work").string());
}

TEST_F(FileDialogTest, TheInformationLineShowsTheTimeOfTheFile) {
  fs::last_write_time("A.TXT", fs::file_time_type::clock::now());
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  term.PushKey(terminal::Key::Tab);
  for (int i = 0; i < 3; ++i) term.PushKey(terminal::Key::Down);
  ExecScript(dialog);
  const Point info = Find("A.TXT" + std::string(19, ' ') + "5");
  ASSERT_GE(info.x, 0);
  EXPECT_EQ(Row(info.y)[info.x + 43], ':') << Row(info.y);
}

TEST_F(FileDialogTest, ANameWithoutExtensionMeansTheFileWithTheWildcardsExtension) {
  for (const char* name : {"NOTES.TXT", "PLAIN", "PLAIN.TXT", "both.txt"}) std::ofstream(name) << name;
  fs::create_directory("DIRNAME.TXT");
  const std::pair<const char*, const char*> cases[] = {
      {"NOTES", "NOTES.TXT"},      // the wildcard's extension added
      {"notes", "NOTES.TXT"},      // and the case of the file that is there
      {"PLAIN", "PLAIN"},          // a file of that very name comes first
      {"BOTH", "both.txt"},
      {"NEW", "NEW"},              // no such file: a new one of the name typed
      {"NOTES.DAT", "NOTES.DAT"},  // an extension typed stays
      {"DIRNAME", "DIRNAME"},      // a directory is no file to open
  };
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  for (const auto& [typed, chosen] : cases) {
    dialog.SetName(typed);
    EXPECT_TRUE(dialog.Valid(kOk)) << typed;
    EXPECT_EQ(dialog.FileName(), chosen) << typed;
  }
  FileDialog any("*.*", "Save file as", "~N~ame", FileDialog::kOkButton, 101);
  any.SetName("NOTES");
  EXPECT_TRUE(any.Valid(kOk));
  EXPECT_EQ(any.FileName(), "NOTES");
}

TEST_F(FileDialogTest, NothingCoversTheHistoryButtonOrTheTimeAndCutNamesAreMarked) {
  const std::string longName = "a_name_much_longer_than_a_column.txt";
  std::ofstream(longName) << "long";
  fs::last_write_time(longName, fs::file_time_type::clock::now());
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  // To the list, and Down from ".." over the two directories and A.TXT to the long name.
  term.PushKey(terminal::Key::Tab);
  for (int i = 0; i < 4; ++i) term.PushKey(terminal::Key::Down);
  ExecScript(dialog);
  const Point name = Find("Name");
  ASSERT_GE(name.x, 0);
  const std::string line = Row(name.y + 1);
  EXPECT_NE(line.find("\xDE\x19\xDD"), std::string::npos) << line;
  const Point cut = Find("a_name_much_");
  ASSERT_GE(cut.x, 0);
  const std::string listed = Row(cut.y).substr(static_cast<size_t>(cut.x));
  const size_t shown = static_cast<size_t>(std::mismatch(listed.begin(), listed.end(), longName.begin()).first - listed.begin());
  EXPECT_LT(shown, longName.size());
  EXPECT_EQ(static_cast<uint8_t>(listed[shown]), kCutMark) << listed;
  // The information pane: the cut name, its size and the time.
  const Point info = Find(std::string("a_name_much_l") + static_cast<char>(kCutMark) + "          4  ");
  ASSERT_GE(info.x, 0);
  const std::string pane = Row(info.y);
  EXPECT_EQ(pane[static_cast<size_t>(info.x) + 43], ':') << pane;
}

}  // namespace
}  // namespace calcport::ui

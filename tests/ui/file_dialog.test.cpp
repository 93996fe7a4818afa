// The file dialog's listing and how it takes a typed name.
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_directory.h"
#include "ui/input_line.h"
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
  io.Key(terminal::Key::Tab);
  io.Key(terminal::Key::Down);
  io.Key(terminal::Key::Down);
  io.Key(terminal::Key::Down);
  ExecScript(dialog);
  EXPECT_EQ(dialog.NameLine().Data(), "A.TXT");
  const Point info = Find("A.TXT" + std::string(19, ' ') + "5");
  EXPECT_GE(info.x, 0);
}

TEST_F(FileDialogTest, EnterInTheListWalksIntoTheHighlightedDirectoryAndBackUp) {
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  // Tab to the list, Down from ".." to "Adir", Enter: inside, ".." is highlighted and named.
  io.Key(terminal::Key::Tab);
  io.Key(terminal::Key::Down);
  io.Key(terminal::Key::Enter);
  ExecScript(dialog);
  EXPECT_EQ(dialog.Directory(), (scratch.Path() / "work/Adir").string());
  EXPECT_EQ(dialog.NameLine().Data(), "../*.TXT");
  io.Key(terminal::Key::Enter);
  ExecScript(dialog);
  EXPECT_EQ(dialog.Directory(), (scratch.Path() / "work").string());
}

TEST_F(FileDialogTest, TheInformationLineShowsTheTimeOfTheFile) {
  fs::last_write_time("A.TXT", fs::file_time_type::clock::now());
  FileDialog dialog("*.TXT", "Open file", "~N~ame", FileDialog::kOpenButton, 100);
  io.Key(terminal::Key::Tab);
  for (int i = 0; i < 3; ++i) io.Key(terminal::Key::Down);
  ExecScript(dialog);
  const Point info = Find("A.TXT" + std::string(19, ' ') + "5");
  ASSERT_GE(info.x, 0);
  EXPECT_EQ(Row(info.y)[info.x + 43], ':') << Row(info.y);
}

}  // namespace
}  // namespace calcport::ui

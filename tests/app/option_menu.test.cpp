#include "app/option_menu.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "support/headless_app.h"

namespace calcport::app {
namespace {

namespace fs = std::filesystem;
using terminal::Key;

struct OptionMenuTest : ::testing::Test {
  testing::HeadlessApp app;
  terminal::HeadlessTerminal& terminal = app.terminal;
  terminal::TextScreen& screen = app.Screen();

  void SetUp() override { app.state.StartDirectory = files::CurrentDirectory(); }

  // Row `row` of a dialog window whose first column is 20 and which is 41 columns wide.
  std::string DialogRow(int row) const {
    std::string text = screen.RowText(row).substr(19, 41);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // The rows of that dialog after `ended` lines and then `last` were written into it: a line
  // longer than the dialog goes on in the next row (one that fills its last row exactly leaves the
  // cursor on a row of its own, where the end of the line then moves it down once more), and the
  // rows scroll up once the dialog is full.
  static std::vector<std::string> DialogRows(const std::vector<std::string>& ended,
                                             const std::string& last, size_t height) {
    constexpr size_t kWidth = 41;
    std::vector<std::string> rows;
    auto put = [&rows](const std::string& line) {
      size_t at = 0;
      do {
        std::string row = line.substr(at, kWidth);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
        at += kWidth;
      } while (at < line.size());
    };
    for (const std::string& line : ended) {
      put(line);
      if (!line.empty() && line.size() % kWidth == 0) rows.emplace_back();
    }
    put(last);
    if (rows.size() > height) rows.erase(rows.begin(), rows.end() - static_cast<long>(height));
    return rows;
  }

  // The answer below the menu: rows 20 to 24 from column 8, joined.
  std::string Answer() const {
    std::string text;
    for (int row = 20; row <= 24; ++row) {
      const std::string line = screen.RowTrimmed(row);
      if (line.size() > 7) text += (text.empty() ? "" : " ") + line.substr(7);
    }
    return text;
  }
  // A text without its spaces: the same however it was broken into rows.
  static std::string Unbroken(std::string text) {
    std::erase(text, ' ');
    return text;
  }

  // Runs the menu; false when it waited for a key that the script lacks.
  bool Run() {
    try {
      OptionMenu(app.state, kOptionMenu);
      return true;
    } catch (const terminal::ScriptExhausted&) {
      return false;
    }
  }
  int SelectedItem() const { return SelectedItemOn(screen); }
  // The item drawn black on green; items are on screen rows 13 to 16 from column 17.
  static int SelectedItemOn(const terminal::TextScreen& screen) {
    int selected = 0;
    for (int k = 1; k <= 4; ++k) {
      const uint8_t attr = screen.At(17, k + 12).attr;
      if (attr == 0x20) {
        EXPECT_EQ(selected, 0) << "two items selected";
        selected = k;
      } else {
        EXPECT_EQ(attr, 0x0F) << "item " << k;
      }
    }
    return selected;
  }
};

TEST_F(OptionMenuTest, DrawsTheWindowTitleAndItems) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(screen.RowText(7).substr(13, 53),
            "\xC9" + std::string(51, '\xCD') + "\xBB");
  EXPECT_EQ(screen.RowText(18).substr(13, 53), "\xC8" + std::string(51, '\xCD') + "\xBC");
  EXPECT_EQ(screen.RowText(9).substr(14, 49), "                   O P T I O N                   ");
  EXPECT_EQ(screen.At(15, 9).attr, 0x0F);
  EXPECT_EQ(screen.RowText(11).substr(14, 51), std::string(51, '\xCD'));
  EXPECT_EQ(screen.At(15, 11).attr, 0x07);
  const char* items[] = {" Change current directory                    ",
                         " Change port                                 ",
                         " Save configuration                          ",
                         " Return                                      "};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(screen.RowText(k + 12).substr(16, 45), items[k - 1]);
  EXPECT_EQ(SelectedItem(), 1);
}

TEST_F(OptionMenuTest, UpAndDownWrapAroundAndHAndPMoveLikeThem) {
  struct Case { std::vector<Key> keys; const char* letters; int selected; };
  const Case cases[] = {
      {{Key::Up}, "", 4},
      {{Key::Down}, "", 2},
      {{Key::Down, Key::Down, Key::Down, Key::Down}, "", 1},
      {{Key::Up, Key::Up, Key::Up, Key::Up, Key::Up}, "", 4},
      {{}, "H", 4},
      {{}, "PPP", 4},
      {{}, "PPPP", 1},
      {{Key::Down}, "h p x", 2},  // lower case and other keys leave the selection
  };
  for (const Case& c : cases) {
    testing::HeadlessApp fresh;
    for (Key k : c.keys) fresh.terminal.PushKey(k);
    fresh.terminal.Type(c.letters);
    EXPECT_THROW(OptionMenu(fresh.state, kOptionMenu), terminal::ScriptExhausted);
    EXPECT_EQ(SelectedItemOn(fresh.Screen()), c.selected) << c.keys.size() << " keys and '" << c.letters << "'";
  }
}

TEST_F(OptionMenuTest, EscOnAnyItemAndEnterOnReturnLeaveTheMenu) {
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < k; ++i) terminal.PushKey(Key::Down);
    terminal.PushKey(Key::Esc);
    EXPECT_TRUE(Run()) << "Esc on item " << k + 1;
  }
  terminal.PushKey(Key::Up);
  terminal.PushKey(Key::Enter);
  EXPECT_TRUE(Run());
}

TEST_F(OptionMenuTest, PortChooserTakesOnlyTheDigitsOneToNine) {
  terminal.PushKey(Key::Down);
  terminal.Type("\r0");  // no port 0: back to the menu, item 2 still selected
  EXPECT_FALSE(Run());
  EXPECT_EQ(app.link.PortType, 1);
  EXPECT_EQ(SelectedItem(), 2);

  terminal.PushKey(Key::Down);
  terminal.Type("\rx\r");
  terminal.PushKey(Key::F1);
  terminal.Type("\r8\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(app.link.PortType, 8);
  // The chooser open again, showing the port chosen.
  EXPECT_EQ(DialogRow(9), " Choose your configuration:(8)");
  EXPECT_EQ(screen.At(20, 9).attr, 0x0F);
  EXPECT_EQ(screen.At(19, 8).attr, 0x0E) << "a yellow frame";
  // Each line as it always was, and the two-wire choices marked beside theirs.
  const char* lines[] = {"      1 - COM1      2-COM2   two-wire",
                         "      3 - COM3      4-COM4   two-wire",
                         "      5 - Parallel port      two-wire",
                         "      6 - COM1 7-COM2 Graph link",
                         "      8 - COM3 9-COM4 Graph link"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(DialogRow(11 + i), lines[i]);
    EXPECT_EQ(screen.At(26, 11 + i).attr, 0x09);
  }
  // Nothing of the menu beneath shows beside the chooser: not the highlighted item's start.
  for (int row = 8; row <= 17; ++row)
    EXPECT_EQ(screen.RowText(row).substr(14, 4), "    ") << "row " << row;
  EXPECT_EQ(screen.At(17, 14).attr, 0x0F);
}

TEST_F(OptionMenuTest, ThePortChooserNamesWhatStandsBehindEachPortAndAnswersWithTheChoice) {
  const std::string adapter =
      "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
  app.state.ports.com[0] = "sim:ti85";
  app.state.ports.com[2] = adapter;
  app.state.ports.com[3] = "wire:/tmp/cable";
  app.state.ports.lpt = "io";
  terminal.PushKey(Key::Down);
  terminal.Type("\r");
  EXPECT_FALSE(Run());
  // Below the menu while the chooser waits; a path too long for its row shows its end.
  const std::string rows[] = {
      "1 and 6   COM1            virtual TI-85",
      "2 and 7   COM2            /dev/ttyS1",
      "3 and 8   COM3            ..." + adapter.substr(adapter.size() - 37),
      "4 and 9   COM4            cable file /tmp/cable",
      "5         parallel port   direct port access",
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(screen.RowTrimmed(20 + i), std::string(7, ' ') + rows[i]);
    EXPECT_EQ(screen.At(8, 20 + i).attr, 0x09);
  }

  // Once a key is read, the port now in use, its device in full.
  struct Case { const char* key; std::string answer; };
  const std::string next = "From the next transfer on: ";
  for (const Case& c : {Case{"8", next + "Graph Link on COM3 (" + adapter + ")"},
                        Case{"x", "Port unchanged: Graph Link on COM3 (" + adapter + ")"},
                        Case{"5", next + "two-wire cable on the parallel port (direct port "
                                         "access)"},
                        Case{"1", next + "two-wire cable on COM1 (virtual TI-85)"}}) {
    terminal.PushKey(Key::Down);
    terminal.Type(std::string("\r") + c.key);
    EXPECT_FALSE(Run());
    EXPECT_EQ(Unbroken(Answer()), Unbroken(c.answer)) << c.key;
    EXPECT_EQ(screen.At(8, 20).attr, 0x07) << c.key;
  }
}

TEST_F(OptionMenuTest, AFailedDirectoryChangeBeepsAndAsksAgain) {
  fs::create_directory("sub");
  const std::string start = files::CurrentDirectory();
  terminal.Type("\rno-such-directory\r");
  EXPECT_FALSE(Run());
  ASSERT_EQ(terminal.Tones().size(), 1u);
  EXPECT_EQ(terminal.Tones()[0].hz, 1000);
  EXPECT_EQ(terminal.Tones()[0].durationMs, 100);
  EXPECT_FALSE(terminal.Sounding());
  // The dialog is asked again, the current directory unchanged; a long one runs over two or more
  // rows and scrolls the dialog up.
  const std::vector<std::string> rows =
      DialogRows({"                Change Dir  ", "", " OLD PATH : " + start}, " NEW PATH : ", 5);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(DialogRow(9 + static_cast<int>(i)), rows[i]) << "row " << 9 + i;
  EXPECT_EQ(screen.At(20, 9).attr, 0x1F);
  EXPECT_EQ(files::CurrentDirectory(), start);
  // Below the menu, what was typed and why it cannot be entered, in light red.
  EXPECT_EQ(Answer(), "Cannot enter no-such-directory: " + std::string(std::strerror(ENOENT)));
  EXPECT_EQ(screen.At(8, 20).attr, 0x0C);

  terminal.ClearTones();
  terminal.Type("\rsub\r\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(files::CurrentDirectory(), start + "/sub");
  EXPECT_TRUE(terminal.Tones().empty());
  EXPECT_EQ(Unbroken(Answer()), Unbroken("Current directory: " + start + "/sub"));

  terminal.Type("\r\r\x1b");  // an empty line leaves the dialog as it is
  EXPECT_TRUE(Run());
  EXPECT_EQ(files::CurrentDirectory(), start + "/sub");
}

TEST_F(OptionMenuTest, TheDialogLeadsOutOfARemovedDirectory) {
  fs::create_directory("doomed");
  files::ChangeDirectory("doomed");
  fs::remove(app.directory.Path() / "doomed");
  ASSERT_THROW(files::CurrentDirectory(), os::FileError);
  terminal.Type("\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(DialogRow(11), " OLD PATH : (" + std::string(std::strerror(ENOENT)) + ")");
  terminal.Type("\r" + app.state.StartDirectory + "\r\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(files::CurrentDirectory(), app.state.StartDirectory);
}

TEST_F(OptionMenuTest, SaveWritesInTheStartDirectoryAndKeepsTheChangedOne) {
  fs::create_directory("sub");
  terminal.Type("\rsub\r");
  terminal.PushKey(Key::Down);
  terminal.Type("\r9");  // Graph Link on COM4
  terminal.PushKey(Key::Down);
  terminal.Type("\r\x1b");
  EXPECT_TRUE(Run());
  EXPECT_EQ(files::CurrentDirectory(), app.state.StartDirectory + "/sub");
  std::ifstream in(fs::path(app.state.StartDirectory) / "link.cfg", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x09}));
  EXPECT_FALSE(fs::exists("link.cfg"));
}

TEST_F(OptionMenuTest, SavingSaysWhereTheFileWentOrWhyItCouldNotBeWritten) {
  terminal.Type("PP\r");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Unbroken(Answer()),
            Unbroken("Configuration saved in " + app.state.StartDirectory + "/link.cfg"));
  EXPECT_EQ(screen.At(8, 20).attr, 0x07);
  EXPECT_TRUE(terminal.Tones().empty());

  // A failure stays in the menu with its reason and the beep, in the directory it was in.
  fs::create_directory("sub");
  terminal.Type("\rsub\rPP\r");
  app.state.StartDirectory += "/missing";
  EXPECT_FALSE(Run());
  std::string why;
  try {
    config::SaveConfiguration(app.state.link, app.state.StartDirectory);
  } catch (const os::FileError& error) {
    why = error.what();
  }
  ASSERT_NE(why, "");
  EXPECT_EQ(Unbroken(Answer()), Unbroken("Configuration not saved: " + why));
  ASSERT_EQ(terminal.Tones().size(), 1u);
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(app.directory.Path() / "sub").string());
}

TEST_F(OptionMenuTest, ActionsOfOtherMenusDoNothing) {
  EXPECT_TRUE(RunOptionAction(app.state, 0, kOptionMenu));
  EXPECT_TRUE(RunOptionAction(app.state, 0, 3));
  for (int16_t item : {int16_t{1}, int16_t{2}, int16_t{3}}) EXPECT_FALSE(RunOptionAction(app.state, item, 4));
  EXPECT_EQ(screen.RowTrimmed(9), "");
  EXPECT_FALSE(fs::exists("link.cfg"));
}

}  // namespace
}  // namespace calcport::app

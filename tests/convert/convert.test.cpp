// Converting TI-92 files and text files into packet-stream files, and replaying what came out.
#include "convert/convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "send/send.h"
#include "send/send_rig.h"

namespace calcport::convert {
namespace {

using namespace calcport::testing;
namespace fs = std::filesystem;

// Runs ConvertFile in a scratch directory with a headless terminal, then checks the bytes of the
// .92_ output, the text left on the screen, or both. Keys are queued before the call, since
// ConvertFile takes the answers to its prompts from the terminal while it runs. Sizes follow one
// sum: n + s + 34 bytes for a variable with an n-character name and s bytes of contents, plus 6
// for the end block. The last test sends a file directly and again through its converted form, and
// compares the link traffic. The terminal must stay declared before the console built on it.
struct ConvertRig {
  ScratchDirectory scratch;
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};

  // Joins the 25 rows, counted from 1, with a newline after each, so that a test can look for a
  // notice without knowing its row. A phrase wrapped over two rows would not be found.
  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += console.Screen().RowTrimmed(row) + "\n";
    return text;
  }
};

// Seven bytes that become s = 12 bytes of contents: each CR LF turns into a CR and a space, which
// keeps the count, and five bytes are added around the text.
const Bytes kTwoLines = {'A', 'B', '\r', '\n', 'C', '\r', '\n'};

TEST(ConvertFile, WritesTheBlocksOfALiveSendOfAText) {
  ConvertRig rig;
  WriteFile("NOTES.TXT", kTwoLines);
  rig.terminal.Type("t\r");
  ConvertFile(rig.console, "NOTES.TXT");
  // Each block starts with its length in two bytes, low byte first: 0D 00 is 13, 1C 00 is 28. With
  // the empty middle block and the end block that gives 15 + 2 + 30 + 6 = 53.
  EXPECT_EQ(ToHex(ReadFile("NOTES.92_")),
            ToHex(Hex("0D 00 89 06 07 00 0E 00 00 00 0B 01 74 8E 00"
                      "00 00"
                      "1C 00 89 56 00 00 89 15 12 00 00 00 00 00 00 0C 00 08 20 41 42 0D 20 43 0D 20 00 E0 34 02"
                      "04 00 89 92 00 00")));
  EXPECT_EQ(ReadFile("NOTES.92_").size(), 53u);
}

TEST(ConvertFile, ACancelledNamePromptWritesNothing) {
  // Enter on an empty name, Esc at once, and Esc twice after two letters must each cancel.
  for (const char* typed : {"\r", "\x1b", "ab\x1b\x1b"}) {
    ConvertRig rig;
    WriteFile("NOTES.TXT", kTwoLines);
    WriteFile("OLD.TXT", kTwoLines);
    WriteFile("OLD.92_", Bytes(7, 0xEE));  // an earlier conversion stays as it was
    rig.terminal.Type(typed);
    ConvertFile(rig.console, "NOTES.TXT");
    // The second conversion prompts again, so the cancelling keys are queued once more.
    rig.terminal.Type(typed);
    ConvertFile(rig.console, "OLD.TXT");
    EXPECT_FALSE(fs::exists("NOTES.92_")) << typed;
    EXPECT_EQ(ReadFile("OLD.92_"), Bytes(7, 0xEE)) << typed;
  }
}

// A stream of the end block alone would send a calculator nothing: such a file is turned down,
// as Send turns it down, and no output is written.
TEST(ConvertFile, AFileWithNoVariableIsTurnedDownWithNoOutput) {
  // One table has no entry at all, the other only entries of type 0x1F, which give no block and so
  // do not count as variables.
  for (const Bytes& file :
       {Ti92Indexed({}), Ti92Indexed({Var("main", 0x1F, {}), Var("games", 0x1F, {})})}) {
    ConvertRig rig;
    WriteFile("EMPTY.92G", file);
    rig.terminal.PushKey(terminal::Key::Enter);  // closes the notice
    ConvertFile(rig.console, "EMPTY.92G");
    EXPECT_THAT(rig.ScreenText(), ::testing::HasSubstr("The file holds no variable."));
    EXPECT_THAT(rig.ScreenText(), ::testing::HasSubstr("\"EMPTY.92G\" was not converted."));
    EXPECT_FALSE(fs::exists("EMPTY.92_"));
  }
}

TEST(ConvertFile, WritesThreeBlocksPerVariableInTableOrder) {
  ConvertRig rig;
  // The 0x1F entries must leave no trace in the output, while b, with s = 0, must still get its
  // three blocks.
  const std::vector<sim::Variable> entries = {Var("main", 0x1F, {}), Var("a", 0x12, Bytes(3, 1)),
                                              Var("b", 0x0C, {}), Var("games", 0x1F, {}),
                                              Var("c", 0x21, Bytes(40, 2))};
  WriteFile("GROUP.92G", Ti92Indexed(entries));
  ConvertFile(rig.console, "GROUP.92G");
  const Bytes out = ReadFile("GROUP.92_");
  std::vector<size_t> lengths;
  // Walks from one length prefix to the next, 2 + length bytes at a time: the first stops are 0,
  // 15, 17 and 38. Only the prefixes are read here; a last block cut short shows in the total size
  // below, 38 + 35 + 75 + 6 = 154.
  for (size_t at = 0; at + 2 <= out.size();) {
    lengths.push_back(out[at] | out[at + 1] << 8);
    at += 2 + lengths.back();
  }
  // n + 12, 0, s + 16 per variable, then the end block; n + s + 34 bytes per variable in all.
  EXPECT_THAT(lengths, ::testing::ElementsAre(13, 0, 19, 13, 0, 16, 13, 0, 56, 4));
  EXPECT_EQ(out.size(), (1 + 3 + 34) + (1 + 0 + 34) + (1 + 40 + 34) + 6u);
}

TEST(ConvertFile, NamesTheOutputAfterTheInputInTheCurrentDirectory) {
  ConvertRig rig;
  fs::create_directory("sub");
  const std::vector<sim::Variable> one = {Var("x", 0x12, Bytes(2, 9))};
  struct Case {
    const char* input;
    Bytes contents;
    const char* typed;
    const char* output;
    size_t size;  // n + s + 34 for the variable, 6 for the end
  };
  // PROG.92P gives 1 + 2 + 34 + 6 = 43. The names check that the extension alone is changed, with
  // case and length kept, and that a directory in front is dropped.
  const Case cases[] = {
      {"PROG.92P", Ti92Indexed(one), "", "PROG.92_", 43},
      {"notes.txt", kTwoLines, "t\r", "notes.92_", 53},
      {"a-rather-long-name.92@", Ti92Records(one), "", "a-rather-long-name.92_", 43},
      {"sub/INSIDE.92F", Ti92Indexed(one), "", "INSIDE.92_", 43},
  };
  for (const Case& c : cases) {
    WriteFile(c.input, c.contents);
    rig.terminal.Type(c.typed);
    ConvertFile(rig.console, c.input);
    EXPECT_EQ(ReadFile(c.output).size(), c.size) << c.input;
  }
  EXPECT_FALSE(fs::exists("sub/INSIDE.92_"));

  // A.92G and A.92P both give A.92_: the later conversion replaces the earlier one once the
  // user says so.
  WriteFile("A.92G", Ti92Indexed({Var("g", 0x12, {})}));
  // p holds two bytes where g holds none, so the size tells which conversion is in place: 43 for
  // this file, 41 for A.92G.
  WriteFile("A.92P", Ti92Indexed({Var("p", 0x12, Bytes(2, 1))}));
  // No answer is queued: A.92_ does not exist yet, so there is nothing to ask about.
  ConvertFile(rig.console, "A.92G");
  rig.terminal.Type("y");
  ConvertFile(rig.console, "A.92P");
  EXPECT_EQ(ReadFile("A.92_").size(), 1 + 2 + 34 + 6u);
}

TEST(ConvertFile, AnExistingOutputIsReplacedOnlyAfterAY) {
  const Bytes received = Hex("04 00 89 92 00 00");
  // Only the lowercase y agrees; a capital Y is a refusal, like n, Esc and Enter.
  for (const char* answer : {"n", "Y", "\x1b", "\r", "y"}) {
    ConvertRig rig;
    WriteFile("notes.92_", received);  // another variable, received earlier
    WriteFile("notes.txt", kTwoLines);
    // The variable name is asked for before the question about replacing, so its keys come first.
    rig.terminal.Type(std::string("t\r") + answer);
    ConvertFile(rig.console, "notes.txt");
    // The question has 23 characters, centred on 80 columns: 29 blanks, then the R in column 30,
    // the cell whose attribute is checked next. It stays on the screen after the answer, which is
    // why it can be read here.
    EXPECT_EQ(rig.console.Screen().RowTrimmed(11), std::string(29, ' ') + "Replace notes.92_ (y/n)")
        << answer;
    EXPECT_EQ(rig.console.Screen().At(30, 11).attr, 0x17) << answer;
    if (std::string_view(answer) == "y")
      EXPECT_EQ(ReadFile("notes.92_").size(), 53u);
    else
      EXPECT_EQ(ReadFile("notes.92_"), received) << answer;
  }
}

TEST(ConvertFile, TextNamesOfUpTo255CharactersAreConverted) {
  // With 255 the first block is 255 + 12 = 267 bytes long, so its length needs the high byte of
  // the prefix as well.
  for (size_t length : {size_t{89}, size_t{255}}) {
    ConvertRig rig;
    WriteFile("NOTES.TXT", kTwoLines);
    rig.terminal.Type(std::string(length, 'n') + "\r");
    ConvertFile(rig.console, "NOTES.TXT");
    // n + s + 34 for the variable (s = 12), 6 for the end block.
    EXPECT_EQ(ReadFile("NOTES.92_").size(), length + 12 + 34 + 6) << length;
  }
}

TEST(ConvertFile, AFileOfAnotherKindIsLeftAlone) {
  ConvertRig rig;
  for (const char* name : {"PROG.92_", "PROG.85P", "PROG.DOC"}) {
    WriteFile(name, Ti92Indexed({}));
    ConvertFile(rig.console, name);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
}

TEST(ConvertFile, AnInputThatCannotBeConvertedLeavesAnEarlierOutputAlone) {
  const Bytes earlier = Hex("04 00 89 92 00 00");
  struct Case {
    const char* what;
    const char* input;
    Bytes contents;
    std::string typed;
    const char* shown;  // the notice; empty when a FileError is expected
  };
  Bytes truncated = Ti92Indexed({Var("a", 0x12, Bytes(3, 1)), Var("b", 0x12, Bytes(30, 2))});
  // The ten bytes are lost from the end, so the file still starts like a sound one.
  truncated.resize(truncated.size() - 10);
  // The size limits are met from one byte above: 32753 against the 32752 that fits, and a text of
  // 32748 against 32747, which with its five added bytes makes 32752 too. The last group comes to
  // 200 * 30000 = 6000000 bytes, though each variable alone is within the limit. The x that ends
  // some of the typed keys closes the notice.
  const Case cases[] = {
      {"a truncated group", "PROG.92G", truncated, "", ""},
      {"a variable too large", "PROG.92@",
       Ti92Records({Var("fits", 0x0C, Bytes(32752, 1)), Var("huge", 0x0C, Bytes(32753, 1))}), "x",
       "\"huge\" holds 32753 bytes"},
      {"a text too large", "PROG.TXT", Bytes(32748, 'x'), "t\rx", "at most 32747 bytes"},
      {"nameless records", "PROG.92@", Bytes(1000, 0), "", ""},
      {"variables over what a calculator holds", "PROG.92G",
       Ti92Indexed(std::vector<sim::Variable>(200, Var("v", 0x12, Bytes(30000, 1)))), "", ""},
  };
  for (const Case& c : cases) {
    ConvertRig rig;
    WriteFile("PROG.92_", earlier);
    WriteFile(c.input, c.contents);
    rig.terminal.Type(c.typed);
    // An input fails in one of two ways: the exception reaches the caller, or ConvertFile tells
    // the user itself and returns.
    if (*c.shown == '\0') {
      EXPECT_THROW(ConvertFile(rig.console, c.input), os::FileError) << c.what;
    } else {
      ConvertFile(rig.console, c.input);
      EXPECT_THAT(rig.ScreenText(), ::testing::HasSubstr(c.shown)) << c.what;
      EXPECT_THAT(rig.ScreenText(), ::testing::HasSubstr("was not converted")) << c.what;
    }
    // Holds after either kind of failure; no case typed a y, so nothing allowed the old output to
    // be replaced.
    EXPECT_EQ(ReadFile("PROG.92_"), earlier) << c.what;
  }
}

TEST(ConvertFile, ReplayingTheOutputSendsWhatALiveSendSends) {
  // The entries cover type 0x1F, contents longer than 255 bytes, empty contents and a name of
  // eight characters.
  const std::vector<sim::Variable> entries = {Var("main", 0x1F, {}), Var("prog", 0x12, Bytes(300, 0xFF)),
                                              Var("none", 0x0C, {}), Var("EIGHTCHR", 0x21, Bytes(7, 7))};
  struct Case {
    const char* input;
    Bytes contents;
    const char* typed;
  };
  const Case cases[] = {
      {"GROUP.92G", Ti92Indexed(entries), ""},
      {"RECORDS.92@", Ti92Records({entries[1], entries[3]}), ""},
      {"NOTES.TXT", kTwoLines, "memo\r"},
  };
  for (const Case& c : cases) {
    Bytes live, replayed;
    // Each pass has a rig of its own, so the second does not start from what the first left on the
    // link or in the calculator.
    for (bool convert : {false, true}) {
      SendRig rig(sim::Model::Ti92, 6);
      WriteFile(c.input, c.contents);
      // In the live pass SendFile asks for the variable name, in the other one ConvertFile does;
      // the converted file already carries it.
      rig.pc.terminal.Type(c.typed);
      std::string name = c.input;
      if (convert) {
        ConvertFile(rig.pc.console, name);
        name = files::SplitPath(name).base + ".92_";
      }
      send::SendFile(rig.pc.link, rig.pc.console, name);
      ASSERT_FALSE(rig.pc.link.AbortFlag) << c.input;
      ASSERT_TRUE(rig.Done()) << c.input;
      EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty()) << c.input;
      (convert ? replayed : live) = LinkBytes(rig.Calc());
    }
    // Two empty recordings would compare equal, so the live one has to hold something.
    EXPECT_FALSE(live.empty());
    EXPECT_EQ(ToHex(replayed), ToHex(live)) << c.input;
  }
}

}  // namespace
}  // namespace calcport::convert

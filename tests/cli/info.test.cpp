// info: each file's kind, model and variables, as lines and as JSON; damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_rig.h"
#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "packet/models.h"
#include "send/calc_files.h"

namespace calcport::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// An indexed TI-92 file whose header names its folder, as the calculator writes it.
Bytes WithFolderField(Bytes file, const std::string& folder) {
  // Bytes 10 to 17 hold the folder name, padded with zeros: "main" becomes 6D 61 69 6E 00 00 00
  // 00, and a name longer than eight characters is cut at eight. The file must already be at least
  // 18 bytes long, since nothing here checks its size.
  for (size_t i = 0; i < 8; ++i) file[10 + i] = i < folder.size() ? static_cast<uint8_t>(folder[i]) : 0;
  // No checksum is worked out again after the change, and the tests still expect info to accept
  // the result with status 0.
  return file;
}

// GoogleTest builds a new fixture for each test, so a test may overwrite or damage these files
// without touching another test's set. The scratch directory is a member and so is built before
// the constructor body writes into it.
struct CliInfo : ::testing::Test {
  ScratchDirectory scratch;
  CliInfo() {
    WriteAll("A.85N", Ti85File({Var("A", 0x00, Bytes(10, 0))}));
    WriteAll("G.85G", Ti85File({Var("A", 0x00, Bytes(10, 0)), Var("PROG1", 0x12, Bytes(6, 1))}));
    // The entry "work" of type 0x1F has no contents: it opens a folder for the entries behind it.
    // So x belongs to "main" from the header and prog1 to "work", and info counts two variables,
    // not three.
    WriteAll("G.92G", WithFolderField(Ti92Indexed({Var("x", 0x00, Bytes(5, 2)), Var("work", 0x1F, {}),
                                                   Var("prog1", 0x12, Bytes(7, 3))}),
                                      "main"));
    // No folder is named here, which is the case that text output shows as a bare "t" and JSON as
    // a null folder.
    WriteAll("R.92@", Ti92Records({Var("t", 0x0B, Bytes(4, 4))}));
    // A TI-85 packet stream: header block, the empty block, ACK and data, the end block.
    WriteAll("S.85_", Stream({DataPacket(0x85, 0x06, Hex("03 00 0C 01 53")), {},
                              Concat({Hex("85 56 00 00"), DataPacket(0x85, 0x15, Hex("01 02 03"))}),
                              Hex("85 92 00 00")}));
    // The stream has no data packet, so the size that info reports can come only from the header.
    // That header says 5, which includes the two-byte length in front of a TI-92 variable's
    // contents, hence the 3 bytes expected below.
    WriteAll("S.92_", Stream({DataPacket(0x89, 0x06, Concat({Hex("05 00 00 00 12 06"), Text("main\\p")})),
                              {}, Hex("89 92 00 00")}));
    // A text has no variable name or type of its own: the name comes from the file name without
    // its extension, and the three characters are expected to encode to a text variable of 9
    // bytes.
    WriteAll("memo.txt", Text("hi\n"));
  }
};

TEST_F(CliInfo, TellsTheKindModelAndEveryVariableOfEachKind) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  // The lines are compared with their column padding, so a change to a column width in info's
  // report has to be made here too.
  const Case cases[] = {
      {"A.85N", {"A.85N: TI-85 variable file, TI-85, 1 variable",
                 "  A                  0x00 real               10 bytes"}},
      {"G.85G", {"G.85G: TI-85 group file, TI-85, 2 variables",
                 "  A                  0x00 real               10 bytes",
                 "  PROG1              0x12 program            6 bytes"}},
      {"G.92G", {"G.92G: TI-92 group file, TI-92, 2 variables",
                 "  main\\x             0x00 expression         5 bytes",
                 "  work\\prog1         0x12 program            7 bytes"}},
      {"R.92@", {"R.92@: TI-92 record file, TI-92, 1 variable",
                 "  t                  0x0B text               4 bytes"}},
      {"S.85_", {"S.85_: packet stream, TI-85, 1 variable",
                 "  S                  0x0C string             3 bytes"}},
      {"S.92_", {"S.92_: packet stream, TI-92, 1 variable",
                 "  main\\p             0x12 program            3 bytes"}},
      {"memo.txt", {"memo.txt: text file, TI-92, 1 variable",
                    "  memo               0x0B text               9 bytes"}},
  };
  for (const Case& c : cases) {
    const Outcome run = Calcport({"info", c.file});
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    // The whole output is compared, so an extra line, such as one for the folder entry "work",
    // fails as surely as a missing one.
    EXPECT_EQ(run.out, expected) << c.file;
  }
}

TEST_F(CliInfo, JsonHoldsTheSameAndEscapesCalculatorBytes) {
  WriteAll("odd.85S", Ti85File({Var(std::string("\xC1\"q"), 0x0C, Bytes(2, 0))}));
  const Outcome run = Calcport({"info", "--json", "G.92G", "odd.85S"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Several files make one array, with a comma and a line break between the entries. Types are
  // decimal here, so 0x12 reads 18, and the TI-85 entry has no folder member at all, not even a
  // null one.
  EXPECT_EQ(run.out,
            "[{\"format\":1,\"file\":\"G.92G\",\"kind\":\"ti92-group\",\"model\":\"TI-92\",\"variables\":["
            "{\"name\":\"x\",\"folder\":\"main\",\"type\":0,\"typeName\":\"expression\",\"size\":5},"
            "{\"name\":\"prog1\",\"folder\":\"work\",\"type\":18,\"typeName\":\"program\",\"size\":7}]},\n"
            "{\"format\":1,\"file\":\"odd.85S\",\"kind\":\"ti85-variable\",\"model\":\"TI-85\",\"variables\":["
            "{\"name\":\"\\u00C1\\\"q\",\"type\":12,\"typeName\":\"string\",\"size\":2}]}]\n");
}

// Scripts match on the kind's token, and find a folder member on every variable of a model
// with folders (null where the file names none).
TEST_F(CliInfo, JsonKindsAreTokensAndFoldersArePresentOnTheTi92) {
  struct Case {
    const char* file;
    const char* kind;
    const char* firstVariable;
  };
  // Each last column is only the start of the first variable's object, cut just behind the member
  // that matters: the folder for a TI-92 file, and for a TI-85 file the type that follows the name
  // directly because no folder stands between them.
  const Case cases[] = {
      {"A.85N", "ti85-variable", "{\"name\":\"A\",\"type\":0,"},
      {"G.85G", "ti85-group", "{\"name\":\"A\",\"type\":0,"},
      {"G.92G", "ti92-group", "{\"name\":\"x\",\"folder\":\"main\","},
      {"R.92@", "ti92-record", "{\"name\":\"t\",\"folder\":null,"},
      {"S.85_", "packet-stream", "{\"name\":\"S\",\"type\":12,"},
      {"S.92_", "packet-stream", "{\"name\":\"p\",\"folder\":\"main\","},
      {"memo.txt", "text", "{\"name\":\"memo\",\"folder\":null,"},
  };
  for (const Case& c : cases) {
    const Outcome run = Calcport({"info", "--json", c.file});
    EXPECT_EQ(run.status, 0) << c.file << run.err;
    // The commas and quotes around the token make it match whole, so "ti92" or "ti92-group-x"
    // would not pass for "ti92-group".
    EXPECT_THAT(run.out, HasSubstr(std::string(",\"kind\":\"") + c.kind + "\",")) << c.file;
    EXPECT_THAT(run.out, HasSubstr(std::string("\"variables\":[") + c.firstVariable)) << c.file;
  }
}

// ESC and 0x9B (CSI to a terminal that takes 8-bit controls) in a file's name reach the terminal
// as \xHH, in the report and in the message of a file that cannot be read.
TEST_F(CliInfo, TextNamesAPathWithControlBytesEscaped) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // ESC [2J clears a terminal's screen, and 9B 2J does the same in its 8-bit form. The second
  // literal is split in two because the hex escape would otherwise take the digit 2 as part of
  // itself. In the third, C2 9B is U+009B in valid UTF-8, which still has to be escaped, byte by
  // byte.
  const Case cases[] = {
      {"esc\x1B[2J.85N", "esc\\x1B[2J.85N"},
      {"csi\x9B" "2J.85N", "csi\\x9B2J.85N"},
      {"utf8-csi\xC2\x9B.85N", "utf8-csi\\xC2\\x9B.85N"},
  };
  for (const Case& c : cases) {
    // The contents are those of a good file, so the path is the only thing that differs between
    // the cases.
    WriteAll(c.path, ReadAll("A.85N"));
    EXPECT_THAT(Calcport({"info", c.path}).out,
                ::testing::StartsWith(c.shown + ": TI-85 variable file, TI-85, 1 variable\n"));
    // No file of the "gone-" name was written, so this takes the path through the error message on
    // stderr rather than the report on stdout.
    EXPECT_THAT(Calcport({"info", "gone-" + c.path}).err,
                ::testing::StartsWith("calcport: gone-" + c.shown + ": "));
  }
}

// UTF-8 stands as it is; every other byte becomes U+DC80..U+DCFF, which no UTF-8 character
// decodes to, so that "\xC3\xA9" (é) and the Latin-1 "\xE9" stay two different paths.
TEST_F(CliInfo, JsonGivesAUtf8PathAsItStandsAndOtherBytesAsCodesNoCharacterHas) {
  struct Case {
    std::string path;
    std::string json;
  };
  const Case cases[] = {
      {"\xC3\xA9t\xC3\xA9.85N", "\"\xC3\xA9t\xC3\xA9.85N\""},
      {"tab\t\".85N", "\"tab\\u0009\\\".85N\""},
      {"\xE9t\xE9.85N", "\"\\uDCE9t\\uDCE9.85N\""},       // Latin-1, not UTF-8
      {"\xC3\xA9\xE9.85N", "\"\xC3\xA9\\uDCE9.85N\""},      // both in one name
      {"\xC0\xAF.85N", "\"\\uDCC0\\uDCAF.85N\""},         // an overlong "/"
      {"\xED\xA0\x80.85N", "\"\\uDCED\\uDCA0\\uDC80.85N\""},  // an encoded surrogate
      {"cut\xE2\x82.85N", "\"cut\\uDCE2\\uDC82.85N\""},     // a character cut short
      {"csi\xC2\x9B.85N", "\"csi\\u009B.85N\""},           // U+009B, a C1 control
  };
  for (const Case& c : cases) {
    WriteAll(c.path, ReadAll("A.85N"));
    // The second file does not exist: its error has to become an entry of the same array, behind
    // the odd path, rather than end the output.
    const Outcome run = Calcport({"info", "--json", c.path, "none.85N"});
    EXPECT_THAT(run.out, ::testing::StartsWith("[{\"format\":1,\"file\":" + c.json + ",")) << c.json;
    EXPECT_THAT(run.out, HasSubstr("{\"format\":1,\"file\":\"none.85N\",\"error\""));
  }
}

// A directory that a receive wrote holds File.tmp and may hold anything else: each file is told,
// and the status says that one was not.
TEST_F(CliInfo, EveryFileOfAMixedDirectoryGetsItsEntry) {
  WriteAll("File.tmp", Bytes(40, 0));
  WriteAll("notes.doc", Bytes(3, 'x'));
  const Outcome json = Calcport({"info", "--json", "A.85N", "File.tmp", "G.92G", "notes.doc", "gone.85N"});
  // One unreadable file is enough for status 1, though two of the five are read without trouble.
  EXPECT_EQ(json.status, 1);
  // The start and end matches, with the three between them, show that the array is closed properly
  // and that the good files are reported among the failures. An entry's error stands in the array,
  // and for File.tmp the reason is looked for on stderr as well.
  EXPECT_THAT(json.out, ::testing::StartsWith("[{\"format\":1,\"file\":\"A.85N\",\"kind\":\"ti85-variable\""));
  EXPECT_THAT(json.out, HasSubstr("{\"format\":1,\"file\":\"File.tmp\",\"error\":\"not a kind of file Calcport reads"));
  EXPECT_THAT(json.out, HasSubstr("{\"format\":1,\"file\":\"G.92G\",\"kind\":\"ti92-group\""));
  EXPECT_THAT(json.out, HasSubstr("{\"format\":1,\"file\":\"notes.doc\",\"error\""));
  EXPECT_THAT(json.out, ::testing::EndsWith("{\"format\":1,\"file\":\"gone.85N\",\"error\":\"No such file or directory\"}]\n"));
  EXPECT_THAT(json.err, HasSubstr("calcport: File.tmp: not a kind of file Calcport reads"));

  const Outcome text = Calcport({"info", "File.tmp", "A.85N", "-"});
  EXPECT_EQ(text.status, 1);
  // File.tmp is given first, yet the first line of stdout is about A.85N: in text form a refused
  // file leaves its message on stderr and nothing in the report.
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "A.85N: TI-85 variable file, TI-85, 1 variable");
  EXPECT_THAT(text.err, HasSubstr("calcport: -: info reads named files only"));
}

TEST_F(CliInfo, ATextTooLargeForAVariableIsAClearMessageAndStatus1) {
  // The limit applies to the encoded text, not to the file's length, but 40000 plain letters are
  // beyond 32747 bytes in any case.
  WriteAll("long.txt", Text(std::string(40000, 'x')));
  const Outcome run = Calcport({"info", "long.txt", "memo.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("calcport: long.txt: The text encodes to more than 32747 bytes."));
  // A refused file must not leave a half-written report on stdout, while the file behind it is
  // still told.
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("long.txt")));
  EXPECT_THAT(run.out, HasSubstr("memo.txt: text file"));
}

TEST_F(CliInfo, EveryTruncationOfAFileIsAClearMessageAndStatus1) {
  for (const char* name : {"G.85G", "G.92G", "R.92@"}) {
    const Bytes whole = ReadAll(name);
    // The trailer of the last record may be short.
    const size_t unread = std::string(name) == "R.92@" ? 4 : 0;
    // For the record file the last length tried is the size less 5, because a file that lacks up
    // to four bytes of the trailer may be accepted. The sum on the left avoids a subtraction of
    // unsigned values, and the whole file is never tried.
    for (size_t length = 0; length + unread < whole.size(); ++length) {
      WriteAll("cut", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
      const std::string cut = std::string("cut") + name;
      // The name keeps the original's extension, by which its kind is known. The rename replaces
      // the file of the round before, so the longest cut of each kind stays on the disk when the
      // loop ends.
      std::filesystem::rename("cut", cut);
      const Outcome run = Calcport({"info", cut, "A.85N"});
      EXPECT_EQ(run.status, 1) << cut << " at " << length;
      EXPECT_THAT(run.err, ::testing::StartsWith("calcport: " + cut + ": ")) << length;
      EXPECT_THAT(run.out, HasSubstr("A.85N: TI-85 variable file")) << "the next file is still told";
    }
  }
  // A packet stream cut inside its last block.
  const Bytes stream = ReadAll("S.85_");
  WriteAll("cut.85_", Bytes(stream.begin(), stream.end() - 3));
  const Outcome cutStream = Calcport({"info", "cut.85_"});
  EXPECT_EQ(cutStream.status, 1);
  EXPECT_THAT(cutStream.err, HasSubstr("calcport: cut.85_: unexpected end of file"));

  // This reads what the loop above left behind: cutG.85G in its last round, one byte short of the
  // whole.
  const Outcome json = Calcport({"info", "--json", "cutG.85G"});
  EXPECT_THAT(json.out, HasSubstr("\"error\":\"unexpected end of file\""));
}

// The model whose virtual calculator takes a file of that name.
std::string ModelFor(const std::string& name) {
  // Whatever has neither .85 nor .82 in its name goes to the TI-92, memo.txt included. The match
  // may lie anywhere in the name, so prefixes such as "cut" or "d" do not disturb it.
  return name.find(".85") != std::string::npos || name.find(".82") != std::string::npos ? "ti85"
                                                                                          : "ti92";
}

bool Converts(const std::string& name) {
  // A .92_ file is already a packet stream, the form that convert writes, so it is left out. Text
  // files convert too but are not covered here; a test that wants them has to name them.
  return name.find(".92") != std::string::npos && name.find(".92_") == std::string::npos;
}

// info, send and convert ask one judge: each damaged or empty file is refused by all three with
// the same reason, and nothing goes on the link.
TEST_F(CliInfo, InfoSendAndConvertRefuseTheSameFilesForTheSameReason) {
  // The distance counts from 1 for the last byte, so 3 is the last byte before a two-byte checksum
  // at the end. The file is taken by value, which leaves the good copy intact for the other cases.
  auto flipped = [](Bytes file, size_t fromEnd) {
    file[file.size() - fromEnd] ^= 0x01;
    return file;
  };
  const Bytes ti85 = ReadAll("A.85N");
  const Bytes ti92 = Ti92Indexed({Var("x", 0x00, Bytes(5, 2))});
  // The header's size of 7 is the five bytes of contents and their two-byte length. The data
  // packet below holds four zero bytes, the length 00 05, then the five bytes, 11 in all.
  const Bytes header = DataPacket(0x89, 0x06, Hex("07 00 00 00 12 01 41"));
  const Bytes data =
      Concat({Hex("89 56 00 00"), DataPacket(0x89, 0x15, Hex("00 00 00 00 00 05 01 02 03 04 05"))});
  const Bytes stream = Stream({header, {}, data, Hex("89 92 00 00")});
  // 65536 empty records, one more than a file may hold.
  Bytes manyRecords(58, 0);
  // Each record is ten bytes behind a front part of 58, so the file is 655418 bytes long and well
  // formed except for the number of its records.
  for (size_t i = 0; i < 65536; ++i)
    manyRecords.insert(manyRecords.end(), {0x12, 0x01, 'r', 0x00, 0x00, 0x00, 0, 0, 0, 0});
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // The limits are missed by one where that is possible: 32753 bytes against 32752, and 65536
  // records against 65535. Other cases hold no variable at all, which is refused even if the file
  // is otherwise in order, as with a lone folder entry or a lone end block.
  const Case cases[] = {
      {"flip.85N", flipped(ti85, 3), "damaged file: the checksum does not match the data"},
      {"cut.85N", Bytes(ti85.begin(), ti85.end() - 1), "unexpected end of file"},
      {"zero.85N", Bytes(4096, 0), "The file holds no variable."},
      {"flip.92P", flipped(ti92, 3),
       "damaged file: the checksum of entry 1 does not match its data"},
      {"zero.92P", Bytes(4096, 0), "The file holds no variable."},
      {"folders.92G", Ti92Indexed({Var("main", 0x1F, {})}), "The file holds no variable."},
      {"huge.92@", Ti92Records({Var("huge", 0x0C, Bytes(32753, 1))}),
       "The variable \"huge\" holds 32753 bytes. A TI-92 variable can carry at most 32752 bytes."},
      {"many.92@", manyRecords, "damaged file: more than 65535 variables"},
      {"flip.92_", flipped(stream, 9),
       "damaged file: the checksum of the packet at byte 23 does not match its data"},
      {"empty.82_", {}, "The file holds no variable."},
      {"end.92_", Stream({Hex("89 92 00 00")}), "The file holds no variable."},
      {"noend.92_", Stream({header, {}, data}), "damaged file: the stream has no end block"},
      {"inside.92_", Stream({Concat({header, Hex("89 92")})}),
       "damaged file: a block ends inside a packet"},
      {"zero.92_", Bytes(1 << 20, 0), "damaged file: no variable header at the start"},
  };
  for (const Case& c : cases) {
    WriteAll(c.name, c.file);
    const std::string message = std::string("calcport: ") + c.name + ": " + c.reason;
    const Outcome info = Calcport({"info", c.name});
    EXPECT_EQ(info.status, 1) << c.name;
    // Info must print this one line and nothing else. Send and convert are only searched for it,
    // since send adds its count of variables.
    EXPECT_EQ(info.err, message + "\n") << c.name;
    // Each case gets a directory of its own for the virtual calculator's memory, so nothing from
    // an earlier case can affect a send.
    const fs::path memory = scratch.Path() / (std::string("calc-") + c.name);
    fs::create_directory(memory);
    const Outcome send =
        Calcport({"send", "--virtual", ModelFor(c.name), "--sim-dir", memory.string(), c.name});
    EXPECT_EQ(send.status, 1) << c.name;
    EXPECT_THAT(send.err, HasSubstr(message)) << c.name;
    EXPECT_THAT(send.err, HasSubstr("0 variables sent")) << c.name;
    if (!Converts(c.name)) continue;
    const Outcome convert = Calcport({"convert", c.name});
    EXPECT_EQ(convert.status, 1) << c.name;
    EXPECT_THAT(convert.err, HasSubstr(message)) << c.name;
    // A refused file must leave no output. The order of the table matters: flip.92P and zero.92P
    // would convert to flip.92_ and zero.92_, which are cases themselves, so those have to come
    // later or the file would already exist here.
    EXPECT_FALSE(fs::exists(fs::path(c.name).replace_extension(".92_"))) << c.name;
  }
}

// Every file that info takes, send sends whole and convert converts; a stream goes on with
// whatever stands behind its end block, which is never read.
TEST_F(CliInfo, InfoSendAndConvertTakeTheSameGoodFiles) {
  // The conversion makes G.92_, which the next lines read and the list below uses, so the test
  // cannot go on if it fails.
  ASSERT_EQ(Calcport({"convert", "G.92G"}).status, 0);
  Bytes strays = ReadAll("G.92_");
  strays.insert(strays.end(), {0xDE, 0xAD});
  WriteAll("strays.92_", strays);
  for (const char* name : {"A.85N", "G.85G", "G.92G", "R.92@", "memo.txt", "G.92_", "strays.92_"}) {
    const Outcome info = Calcport({"info", name});
    EXPECT_EQ(info.status, 0) << name << info.err;
    const fs::path memory = scratch.Path() / (std::string("calc-") + name);
    fs::create_directory(memory);
    const Outcome send =
        Calcport({"send", "--virtual", ModelFor(name), "--sim-dir", memory.string(), name});
    EXPECT_EQ(send.status, 0) << name << send.err;
    const std::string count = info.out.substr(0, info.out.find('\n'));
    // Info's first line ends in the count, so the text behind its last comma is what send has to
    // repeat: "G.85G: TI-85 group file, TI-85, 2 variables" gives "2 variables", and "2 variables
    // sent" is looked for. The singular "1 variable" is carried over the same way.
    const std::string variables = count.substr(count.rfind(", ") + 2);
    EXPECT_THAT(send.err, HasSubstr(variables + " sent")) << name;
    // G.92G was converted at the start of the test, so this second conversion has to succeed with
    // G.92_ already in place.
    if (Converts(name) || std::string(name) == "memo.txt") {
      EXPECT_EQ(Calcport({"convert", name}).status, 0) << name;
    }
  }
}

// Every truncation and every flipped byte of good files of each kind: whatever info says of the
// file, send and convert say too, a refusal with the same reason or a file taken whole.
TEST_F(CliInfo, EveryTruncationAndFlippedByteGetsOneVerdictFromInfoSendAndConvert) {
  ASSERT_EQ(Calcport({"convert", "G.92G"}).status, 0);
  // All the damaged files share this one memory, so a file that info accepts must also be sent
  // successfully when its variables may be there from an earlier round.
  const fs::path memory = scratch.Path() / "calc";
  fs::create_directory(memory);
  // Info's verdict is the measure: the check does not say which damage must be refused, only that
  // the three commands agree on it.
  auto expectOneVerdict = [&](const std::string& name, const Bytes& file, const std::string& what) {
    WriteAll(name, file);
    const Outcome info = Calcport({"info", name});
    const Outcome send =
        Calcport({"send", "--virtual", ModelFor(name), "--sim-dir", memory.string(), name});
    EXPECT_EQ(send.status, info.status) << what << ": " << info.err << send.err;
    if (info.status != 0) {
      EXPECT_THAT(info.err, ::testing::StartsWith("calcport: " + name + ": ")) << what;
      // The line break at the end of info's message is taken off, because send and convert may go
      // on behind the reason.
      EXPECT_THAT(send.err, HasSubstr(info.err.substr(0, info.err.size() - 1))) << what;
    }
    if (!Converts(name)) return;
    const Outcome convert = Calcport({"convert", name});
    EXPECT_EQ(convert.status, info.status) << what << ": " << info.err << convert.err;
    if (info.status != 0) {
      EXPECT_THAT(convert.err, HasSubstr(info.err.substr(0, info.err.size() - 1))) << what;
    }
  };
  for (const char* name : {"G.85G", "G.92G", "R.92@", "G.92_"}) {
    const Bytes whole = ReadAll(name);
    // The added letter keeps the good files from being overwritten and leaves the extension, and
    // with it the kind, unchanged.
    const std::string damaged = std::string("d") + name;
    for (size_t length = 0; length < whole.size(); ++length)
      expectOneVerdict(damaged, Bytes(whole.begin(), whole.begin() + static_cast<long>(length)),
                       damaged + " cut at " + std::to_string(length));
    // Of the front part, which none of the three reads but for its last fields, a few bytes.
    for (size_t at = 50; at < whole.size(); ++at) {
      Bytes flipped = whole;
      // One bit changes, which need not make the file unreadable: in a name, it turns x (78) into
      // X (58). Such a file may be taken, as long as all who are asked take it.
      flipped[at] ^= 0x20;
      expectOneVerdict(damaged, flipped, damaged + " flipped at " + std::to_string(at));
    }
  }
}

// The variable files of the newer models: kind, model and spelled names, as lines and as JSON;
// backups, flash objects and damaged files refused with their reason.
TEST_F(CliInfo, TellsTheVariableFilesOfEveryModel) {
  using formats::Ti92Variable;
  using formats::Z80Variable;
  using packet::InfoOf;
  using packet::Model;
  // The names are the calculators' own codes, not text: 5D is shown as L1 and AA as Str1.
  const std::vector<Z80Variable> lists = {{0x01, "\x5D", Bytes(11, 0)}, {0x04, "\xAA", Hex("01 00 41")}};
  WriteAll("L.83g", *formats::Z80FileBytes(InfoOf(Model::kTi83), lists));
  const Z80Variable prog{0x05, "PROG", Hex("02 00 BB AA"), 0, true};
  WriteAll("P.8xp", *formats::Z80FileBytes(InfoOf(Model::kTi83Plus), std::span(&prog, 1)));
  // The second variable has no folder of its own, and info is expected to place it in "main".
  const std::vector<Ti92Variable> group = {{0x12, "prog", Hex("01 02 03"), "work"}, {0x0C, "s", Hex("00"), ""}};
  WriteAll("G.v2g", *formats::Ti68kFileBytes(InfoOf(Model::kV200), group, true));

  Outcome run = Calcport({"info", "L.83g", "P.8xp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "L.83g: TI-83 group file, TI-83, 2 variables\n"
            "  L1                 0x01 list               11 bytes\n"
            "  Str1               0x04 string             3 bytes\n"
            "P.8xp: TI-83 Plus/TI-84 Plus variable file, TI-83 Plus/TI-84 Plus, 1 variable\n"
            "  PROG               0x05 program            4 bytes\n");
  run = Calcport({"info", "--json", "G.v2g"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "[{\"format\":1,\"file\":\"G.v2g\",\"kind\":\"v200-group\",\"model\":\"Voyage 200\",\"variables\":["
            "{\"name\":\"prog\",\"folder\":\"work\",\"type\":18,\"typeName\":\"program\",\"size\":3},"
            "{\"name\":\"s\",\"folder\":\"main\",\"type\":12,\"typeName\":\"string\",\"size\":1}]}]\n");

  const Bytes cut = ReadAll("P.8xp");
  WriteAll("cut.8xp", Bytes(cut.begin(), cut.end() - 1));
  // A hundred zero bytes say nothing about what they are, so the backup and the flash object can
  // be told only by their extensions.
  WriteAll("b.8xb", Bytes(100, 0));
  WriteAll("app.89k", Bytes(100, 0));
  // Here the name and the contents disagree: a Voyage 200 group under a TI-89 extension has to be
  // refused by its signature, not read as what it really is.
  WriteAll("wrong.89p", ReadAll("G.v2g"));
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"cut.8xp", "unexpected end of file"},
      {"b.8xb", "The file holds a TI-83 Plus/TI-84 Plus memory backup. Calcport moves variables only: "
                "that travels by another exchange."},
      {"app.89k", "The file holds a TI-89/TI-89 Titanium flash object (an application, operating system "
                  "or certificate)."},
      {"wrong.89p", "damaged file: not a TI-89/TI-89 Titanium file (its signature is not **TI89**)"},
  };
  for (const Case& c : cases) {
    run = Calcport({"info", c.name});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_THAT(run.err, ::testing::StartsWith(std::string("calcport: ") + c.name + ": " + c.reason)) << run.err;
  }
  // Send turns them down before anything goes on the link, never reporting them sent.
  for (const char* name : {"P.8xp", "b.8xb"}) {
    const fs::path memory = scratch.Path() / (std::string("calc-") + name);
    fs::create_directory(memory);
    // P.8xp is a good file that info accepts, but the calculator here is a TI-85, so both files
    // must end in status 1 with the memory directory as empty as it was created.
    run = Calcport({"send", "--virtual", "ti85", "--sim-dir", memory.string(), name});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_THAT(run.err, HasSubstr("0 variables sent")) << name;
    EXPECT_TRUE(fs::is_empty(memory)) << name;
  }
}

}  // namespace
}  // namespace calcport::testing

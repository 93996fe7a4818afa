// The virtual calculator against the program's own transport: each model over each cable, its
// answers, its quirks, its fault modes, its memory folder and its clean stop.
#include "sim/calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <array>
#include <fstream>
#include <memory>

#include "link/link_rig.h"
#include "link/transport.h"
#include "packet/packets.h"
#include "platform/ports/serial_device.h"
#include "sim/byte_end.h"
#include "sim/memory_folder.h"
#include "sim/pty.h"
#include "sim/sim_rig.h"
#include "sim/virtual_port.h"

namespace calcport::sim {
namespace {

using namespace std::chrono_literals;
using namespace calcport::link;
using namespace calcport::packet;
using testing::PcEnd;
using testing::TempPath;
using Bytes = std::vector<uint8_t>;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Reads the low byte first, so 2C 01 gives 300. The caller must make sure that at + 1 is still
// inside the vector, since nothing is checked here.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The variable header data of the program's side, by model.
Bytes HeaderFor(uint8_t mid, const Variable& v) {
  // The zero fill matters for the TI-82, whose short names are padded with the zeros already here.
  // A machine id that matches none of the three models leaves n at 0 and gives an empty header.
  std::array<uint8_t, 300> out{};
  const Bytes name = Text(v.name);
  const auto size = static_cast<uint16_t>(v.contents.size());
  size_t n = 0;
  if (mid == MID_TI85) n = BuildTi85VarHeader(out, size, v.type, name);
  if (mid == MID_TI92) n = BuildTi92VarHeader(out, size, v.type, name);
  // Laid out by hand: size with its low byte first, type, then a name field of eight bytes with no
  // length in front. "AB" with ten bytes of contents starts 0A 00 00 41 42 and goes on with zeros;
  // a name beyond eight characters is cut.
  if (mid == MID_TI82) {
    out[0] = static_cast<uint8_t>(size & 0xFF);
    out[1] = static_cast<uint8_t>(size >> 8);
    out[2] = v.type;
    for (size_t i = 0; i < 8 && i < name.size(); ++i) out[3 + i] = name[i];
    n = kTi82VarHeaderSize;
  }
  return Bytes(out.begin(), out.begin() + static_cast<long>(n));
}

// The TI-92 puts a prefix holding the size in front of the contents; for the other models the data
// is the contents alone. The vector is given the prefix's size first because the builder writes
// into existing bytes.
Bytes DataFor(uint8_t mid, const Variable& v) {
  Bytes data;
  if (mid == MID_TI92) {
    data.resize(kTi92DataPrefixSize);
    BuildTi92DataPrefix(data, static_cast<uint16_t>(v.contents.size()));
  }
  data.insert(data.end(), v.contents.begin(), v.contents.end());
  return data;
}

// The program sending variables as a calculator of the model would; returns the headers it read.
std::vector<LinkPacket> PcSends(Link& link, uint8_t mid, const std::vector<Variable>& variables) {
  // Gathers three replies for an accepted variable, two for a refused one, and one more for the
  // end. Tests index into this list, so a change in what is stored moves their expectations. The
  // abort flag is not looked at here; callers check it afterwards.
  std::vector<LinkPacket> replies;
  for (const Variable& v : variables) {
    SendPacket(link, mid, CMD_VAR, HeaderFor(mid, v));
    replies.push_back(Header(link));
    // The first reply acknowledges the header. This second one is the decision: a clearance to
    // send the data, or a refusal.
    const LinkPacket answer = Header(link);
    replies.push_back(answer);
    if (answer.commandId == CMD_SKIP) {
      // A refusal brings data, so its announced length plus two checksum bytes must be taken off
      // the line before anything is sent: three bytes for length 1, seven for length 5.
      std::vector<uint8_t> rest(answer.length + 2u);
      ReceiveBlock(link, static_cast<uint16_t>(rest.size()), 0, rest);
      SendHeader(link, mid, CMD_ACK, 0);
      // The first data byte is the reason. Code 1 ends everything without CMD_EOT; other codes
      // move on to the next variable.
      if (rest[0] == 1) return replies;
      continue;
    }
    // The clearance itself has to be acknowledged before the data packet goes out.
    SendHeader(link, mid, CMD_ACK, 0);
    SendPacket(link, mid, CMD_DATA, DataFor(mid, v));
    replies.push_back(Header(link));
  }
  SendHeader(link, mid, CMD_EOT, 0);
  replies.push_back(Header(link));
  return replies;
}

struct ModelCase {
  Model model;
  uint8_t mid;
};
// The order counts: tests pick the TI-85 as kModels[1] and the TI-92 as kModels[2], and one pairs
// the entries with a list of cables by index.
constexpr ModelCase kModels[] = {{Model::Ti82, MID_TI82}, {Model::Ti85, MID_TI85}, {Model::Ti92, MID_TI92}};
constexpr uint8_t kPortTypes[] = {1, 5, 6, 9};  // two-wire COM1, parallel, Graph Link COM1/COM4

TEST(VirtualCalculator, EachModelReceivesOverEachCable) {
  const std::vector<Variable> variables = {{"AB", 0x00, Bytes(10, 0x11)}, {"PROG", 0x12, Text("Disp 1")}};
  for (const ModelCase& m : kModels) {
    for (uint8_t type : kPortTypes) {
      // A fresh rig for each of the twelve combinations keeps the received variables and errors of
      // one from reaching the next.
      VirtualRig rig(m.model, type);
      const auto replies = PcSends(rig.pc.link, m.mid, variables);
      ASSERT_FALSE(rig.pc.link.AbortFlag) << ModelName(m.model) << " type " << int{type};
      // The calculator runs on its own thread, so the last reply can reach the program before the
      // transfer is counted. Its results are read after this wait.
      ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
      EXPECT_EQ(rig.calc->Calc().Received(), variables) << ModelName(m.model) << " type " << int{type};
      EXPECT_THAT(rig.calc->Calc().Errors(), ::testing::IsEmpty());
      // ACK, CTS, ACK per variable and the ACK of the end, all with the model's id and no length.
      ASSERT_EQ(replies.size(), 7u);
      const CommandId expected[] = {CMD_ACK, CMD_CTS, CMD_ACK, CMD_ACK, CMD_CTS, CMD_ACK, CMD_ACK};
      for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i], (LinkPacket{m.mid, expected[i], 0})) << i;
      }
    }
  }
}

// Nothing is asked for: the calculator starts sending its samples by itself, and PcReceives plays
// the program's side until the end.
TEST(VirtualCalculator, SendsItsMemoryWhenTheProgramWaitsToReceive) {
  // One cable per model: the two-wire cable on COM2, the parallel port, the Graph Link on COM2.
  const uint8_t types[] = {2, 5, 7};
  for (size_t k = 0; k < 3; ++k) {
    const ModelCase& m = kModels[k];
    const uint8_t type = types[k];
    {
      VirtualRig rig(m.model, type);
      const Received r = PcReceives(rig.pc.link);
      ASSERT_FALSE(rig.pc.link.AbortFlag) << ModelName(m.model) << " type " << int{type};
      EXPECT_EQ(r.mid, m.mid);
      const auto samples = SampleVariables(m.model);
      // Asserted before the loop, which uses the index of a sample to look into the received
      // headers.
      ASSERT_EQ(r.headers.size(), samples.size());
      for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(r.headers[i], HeaderFor(m.mid, samples[i])) << samples[i].name;
        EXPECT_EQ(r.data[i], DataFor(m.mid, samples[i])) << samples[i].name;
      }
      ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
      EXPECT_THAT(rig.calc->Calc().Errors(), ::testing::IsEmpty());
    }
  }
}

TEST(VirtualCalculator, RefusesChosenVariablesAndGoesOnWithTheNext) {
  struct Case {
    ModelCase model;
    uint16_t refusalLength;
  };
  // The refusal length is not set in the behaviour, so these are the lengths a model uses by
  // default: 1 for the TI-85, 5 for the TI-92.
  for (const Case& c : {Case{kModels[1], 1}, Case{kModels[2], 5}}) {
    Behaviour b;
    b.refuse["B"] = 2;
    VirtualRig rig(c.model.model, 1, b);
    const std::vector<Variable> variables = {{"B", 0, Bytes(3, 1)}, {"C", 0, Bytes(4, 2)}};
    const auto replies = PcSends(rig.pc.link, c.model.mid, variables);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    // Index 0 is the acknowledgement of the header for B, index 1 the refusal that takes the place
    // of the clearance.
    EXPECT_EQ(replies[1], (LinkPacket{c.model.mid, CMD_SKIP, c.refusalLength}));
    ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
    EXPECT_EQ(rig.calc->Calc().Received(), std::vector<Variable>{variables[1]});
    EXPECT_THAT(rig.calc->Calc().Errors(), ::testing::IsEmpty());
  }
}

TEST(VirtualCalculator, SendsShortPacketsWithALengthAndNoData) {
  Behaviour b;
  // Acknowledgement and clearance now claim five bytes that do not follow. A reader that believed
  // the length would wait for them or swallow the next header; PcSends reads data behind a refusal
  // alone and so stays in step.
  b.shortPacketLength = 5;
  b.ctsPause = 30ms;
  VirtualRig rig(Model::Ti85, 6, b);
  const auto replies = PcSends(rig.pc.link, MID_TI85, {{"A", 0, Bytes(2, 9)}});
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_EQ(replies[0], (LinkPacket{0x85, 0x56, 5}));
  EXPECT_EQ(replies[1], (LinkPacket{0x85, 0x09, 5}));
  ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  EXPECT_EQ(rig.calc->Calc().Received().size(), 1u);
}

TEST(VirtualCalculator, AnswersWithChecksumErrorsAndAWrongReplyAsAsked) {
  // Two checksum errors for the header alone: its third copy is acknowledged.
  Behaviour errors;
  errors.checksumErrors = 2;
  errors.checksumErrorsOf = CMD_VAR;
  VirtualRig rig(Model::Ti85, 1, errors);
  const Bytes header = HeaderFor(MID_TI85, {"A", 0, Bytes(2, 9)});
  std::vector<LinkPacket> replies;
  // Sent by hand, because PcSends expects a second reply after each header, while a checksum error
  // is a single one and asks for the header again.
  for (int copy = 0; copy < 3; ++copy) {
    SendPacket(rig.pc.link, MID_TI85, CMD_VAR, header);
    replies.push_back(Header(rig.pc.link));
  }
  EXPECT_THAT(replies, ::testing::ElementsAre(LinkPacket{0x85, 0x5A, 0}, LinkPacket{0x85, 0x5A, 0},
                                              LinkPacket{0x85, CMD_ACK, 0}));
  EXPECT_EQ(Header(rig.pc.link), (LinkPacket{0x85, CMD_CTS, 0}));
  SendHeader(rig.pc.link, MID_TI85, CMD_ACK, 0);
  SendPacket(rig.pc.link, MID_TI85, CMD_DATA, Bytes(2, 9));
  EXPECT_EQ(Header(rig.pc.link), (LinkPacket{0x85, CMD_ACK, 0}));
  SendHeader(rig.pc.link, MID_TI85, CMD_EOT, 0);
  EXPECT_EQ(Header(rig.pc.link), (LinkPacket{0x85, CMD_ACK, 0}));
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  EXPECT_EQ(rig.calc->Calc().Received().size(), 1u);

  // A wrong reply goes out whole, its data zeros, and the calculator gives the transfer up.
  Behaviour wrong;
  // The clearance is replaced by a packet with id 0x88, command CMD_VAR and length 3, while the
  // acknowledgement before it stays correct.
  wrong.wrongReply = WrongReply{ReceiverReply::kClearance, CMD_VAR, 3, 0x88};
  VirtualRig other(Model::Ti92, 6, wrong);
  SendPacket(other.pc.link, MID_TI92, CMD_VAR, HeaderFor(MID_TI92, {"a", 0, Bytes(2, 9)}));
  EXPECT_EQ(Header(other.pc.link), (LinkPacket{0x89, CMD_ACK, 0}));
  EXPECT_EQ(Header(other.pc.link), (LinkPacket{0x88, CMD_VAR, 3}));
  // Three data bytes and two of checksum. Filled with 0xFF beforehand, so the zeros compared below
  // must have come over the line; the checksum of three zeros is zero as well.
  std::vector<uint8_t> rest(5, 0xFF);
  ReceiveBlock(other.pc.link, 5, 0, rest);
  EXPECT_EQ(rest, Bytes(5, 0));
  ASSERT_FALSE(other.pc.link.AbortFlag);
  // A transfer that was given up still counts as one, which lets a test wait for it in the same
  // way.
  EXPECT_TRUE(other.calc->Calc().WaitForTransfers(1, 2s));
  EXPECT_THAT(other.calc->Calc().Received(), ::testing::IsEmpty());
}

TEST(VirtualCalculator, RecordsBadChecksumsAndLayouts) {
  VirtualRig rig(Model::Ti85, 1);
  std::vector<uint8_t> buffer(64);
  // Announces two bytes of type 0 under the one-letter name A.
  const Bytes header = {0x02, 0x00, 0x00, 0x01, 'A'};
  size_t n = BuildDataPacket(buffer, MID_TI85, CMD_VAR, header);
  // The checksum is the last two bytes, low byte first, so n - 2 is its low byte. The sum 2 + 1 +
  // 65 = 68 is 0x44, and the flipped bit turns it into 0x04.
  buffer[n - 2] ^= 0x40;  // checksum off
  SendBlock(rig.pc.link, std::span<const uint8_t>(buffer).first(n));
  // Two replies are read here, acknowledgement and clearance: the calculator notes the bad
  // checksum but carries on, so the second mistake can be tested in the same transfer.
  Header(rig.pc.link);
  Header(rig.pc.link);
  SendHeader(rig.pc.link, MID_TI85, CMD_ACK, 0);
  SendPacket(rig.pc.link, MID_TI85, CMD_DATA, Bytes(3, 7));  // 3 bytes where 2 were announced
  Header(rig.pc.link);
  SendHeader(rig.pc.link, MID_TI85, CMD_EOT, 0);
  Header(rig.pc.link);
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  const auto errors = rig.calc->Calc().Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("checksum"));
  EXPECT_THAT(errors[1], ::testing::HasSubstr("data packet of 3 bytes"));
  // The variable whose data did not match its announced size is noted as an error and not kept.
  EXPECT_THAT(rig.calc->Calc().Received(), ::testing::IsEmpty());
}

TEST(VirtualCalculator, ACalculatorThatFallsSilentLeavesTheProgramWaitingForAKey) {
  for (uint8_t type : {uint8_t{1}, uint8_t{6}}) {
    Behaviour b;
    // The whole header packet for ABC is 13 bytes, so seven cover its four header bytes and three
    // of its data.
    b.silentAfterBytes = 7;  // in the middle of the variable header
    VirtualRig rig(Model::Ti85, type, b);
    // The user gives up only once the calculator has gone quiet, however long that takes.
    std::jthread user([&](std::stop_token stop) {
      // Also watches the stop request, so that the thread can be joined even if the calculator
      // does not fall silent.
      while (!stop.stop_requested() && !rig.calc->Calc().Silent())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // A little extra time for the program to settle into waiting, so the key meets a stalled
      // transfer.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      rig.pc.terminal.Push(terminal::KeyEvent::Char('q'));
    });
    PcSends(rig.pc.link, MID_TI85, {{"ABC", 0, Bytes(4, 1)}});
    user.join();
    EXPECT_TRUE(rig.pc.link.AbortFlag) << int{type};
    EXPECT_TRUE(rig.calc->Calc().Silent());
    // The key is still there to be read: the abort saw it without taking it.
    EXPECT_EQ(rig.pc.console.ReadKey(), 'q');
  }
}

TEST(VirtualCalculator, FaultyPacketsReachTheProgramAsSent) {
  {
    Behaviour b;
    b.machineId = 0x83;
    VirtualRig rig(Model::Ti85, 6, b);
    // The transport hands over the unknown id unchanged; judging it is left to the code above.
    EXPECT_EQ(Header(rig.pc.link).machineId, 0x83);
  }
  {
    Behaviour b;
    b.oversizeData = true;
    b.corruptChecksum = true;
    VirtualRig rig(Model::Ti92, 6, b);
    const LinkPacket var = Header(rig.pc.link);
    std::vector<uint8_t> buffer(kPacketBufferSize);
    ReceiveBlock(rig.pc.link, static_cast<uint16_t>(var.length + 2), 0, buffer);
    const Bytes data(buffer.begin(), buffer.begin() + var.length);
    // The packet has arrived whole, and its checksum is exactly one more than the sum of its data.
    EXPECT_EQ(Le16(buffer, var.length), static_cast<uint16_t>(Checksum(data) + 1));
    // The program is the receiver here: it acknowledges the header, gives clearance, reads the
    // calculator's acknowledgement and after that gets the header of the data packet.
    SendHeader(rig.pc.link, MID_TI92, CMD_ACK, 0);
    SendHeader(rig.pc.link, MID_TI92, CMD_CTS, 0);
    Header(rig.pc.link);
    const LinkPacket dataHeader = Header(rig.pc.link);
    EXPECT_EQ(dataHeader, (LinkPacket{MID_TI92, CMD_DATA, 0xFFFF}));
    // Whatever the length says, the line never writes past the packet buffer.
    ReceiveBlock(rig.pc.link, dataHeader.length, 8, buffer);
    // A claimed length of 65535 has to end in an abort and not in a write beyond the buffer.
    EXPECT_TRUE(rig.pc.link.AbortFlag);
  }
}

TEST(VirtualCalculator, RandomBytesFromTheLineStayInsideTheBuffer) {
  Behaviour b;
  b.randomBytes = 300;
  // A fixed seed makes a failure repeatable.
  b.randomSeed = 7;
  VirtualRig rig(Model::Ti92, 7, b);
  // Gives the loop below an end: once the random bytes have run out, the program would otherwise
  // wait for more.
  rig.pc.terminal.PushAfterPolls(100000, terminal::KeyEvent::Char('q'));
  std::array<uint8_t, 64> guarded;
  guarded.fill(0xEE);
  // The transport sees the first 32 bytes of the array. The other 32 hold 0xEE as a guard, so a
  // write just past the span changes a byte that can be checked.
  std::span<uint8_t> buffer = std::span(guarded).first(32);
  while (!rig.pc.link.AbortFlag) {
    // The length is whatever two random bytes make it and can be far above 32. It is passed on
    // unchecked on purpose, as holding to the span is the job of ReceiveBlock.
    const LinkPacket p = Header(rig.pc.link);
    ReceiveBlock(rig.pc.link, p.length, 0, buffer);
  }
  EXPECT_TRUE(std::all_of(guarded.begin() + 32, guarded.end(), [](uint8_t v) { return v == 0xEE; }));
}

TEST(VirtualCalculator, StopsCleanlyInTheMiddleOfATransfer) {
  // Held by pointer so that the rig can be destroyed at a chosen moment, while the calculator
  // still waits for the 40 bytes announced below. If the wait ignored the stop request, reset
  // would hang.
  auto rig = std::make_unique<VirtualRig>(Model::Ti85, 1);
  SendHeader(rig->pc.link, MID_TI85, CMD_VAR, 40);  // and then nothing more
  ASSERT_FALSE(rig->pc.link.AbortFlag);
  rig.reset();  // joins the calculator's thread, which is waiting for the rest of the packet
}

TEST(MemoryFolder, FileNamesAreReversibleAndStayInTheFolder) {
  // Covers separators, parent folders, an empty name, an embedded zero byte and a name that itself
  // looks like an escape. "%41" must come back as those three characters and not as A. The string
  // with the zero byte needs its explicit length, or it would end before the x.
  const Variable cases[] = {
      {"PROG1", 0x12, {}}, {"main\\prog", 0x12, {}}, {"../up", 0x00, {}}, {"a/b", 0x0B, {}},
      {"", 0x01, {}},      {std::string("\0x", 2), 0xFF, {}}, {"%41", 0x05, {}}, {"..", 0x00, {}},
  };
  for (const Variable& v : cases) {
    const std::string file = MemoryFileName(v);
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_NE(file.substr(0, 2), "..") << file;
    auto back = ParseMemoryFileName(file);
    ASSERT_TRUE(back) << file;
    EXPECT_EQ(back->name, v.name) << file;
    EXPECT_EQ(back->type, v.type) << file;
  }
  // The backslash is 0x5C and becomes %5C; the type follows as two hex digits before the suffix.
  EXPECT_EQ(MemoryFileName({"main\\prog", 0x12, {}}), "main%5Cprog.12.var");
  // Files that do not have the form of a memory file are turned down: a different suffix, a type
  // with a non-hex digit, an incomplete escape, a bare space where an escape belongs, and a suffix
  // with nothing in front.
  for (const char* other : {"notes.txt", "x.1G.var", "a%4.00.var", "a b.00.var", ".var"})
    EXPECT_FALSE(ParseMemoryFileName(other)) << other;
}

TEST(MemoryFolder, ReceivedVariablesAreWrittenAndSentBackFromThere) {
  TempPath folder("unused");
  const Variable v{"../evil", 0x12, Text("contents")};
  {
    // The inner block ends the first calculator before the folder is examined, so what is found
    // afterwards comes from the disk and not from its memory.
    VirtualRig rig(Model::Ti85, 1, {}, folder.Dir());
    PcSends(rig.pc.link, MID_TI85, {v});
    ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  }
  // Both dots and the slash are escaped, which keeps "../evil" inside the folder instead of beside
  // it.
  std::ifstream in(folder.Dir() / "%2E%2E%2Fevil.12.var", std::ios::binary);
  ASSERT_TRUE(in);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "contents");
  // Reading the folder restores the original name and type from the file name, and the contents
  // from the file.
  EXPECT_EQ(LoadMemoryFolder(folder.Dir()), std::vector<Variable>{v});
  // A new calculator on the folder has it in its memory, behind the samples.
  VirtualCalculator again(Model::Ti85, folder.Dir());
  EXPECT_EQ(again.Calc().Memory().back(), v);
}

TEST(GraphLinkCalculator, TalksOverARealPseudoTerminal) {
  PseudoTerminal pty;
  // The byte end uses the descriptor of the pseudo-terminal and the calculator uses the byte end,
  // so the three must be declared in this order to be destroyed in reverse.
  FdByteEnd end(pty.MasterFd());
  Calculator calc(Model::Ti92, end);
  PcEnd pc;
  pc.bus.AttachCom(2, std::make_unique<ports::SerialDevice>(pty.SlavePath()));
  // Type 8 is the Graph Link on COM3. The bus counts ports from 0, hence index 2 above, and the
  // device is attached before SetupPort uses it.
  pc.link.PortType = 8;
  SetupPort(pc.link);
  // The calculator's steps mirror the program's below: it receives one transfer, then sends its
  // memory. Swapping one side alone would leave both sending or both waiting.
  std::jthread thread([&](std::stop_token stop) {
    calc.ReceiveOne(stop, 2000ms);
    calc.SendAll(stop);
  });
  const std::vector<Variable> sent = {{"text", 0x0B, Bytes(100, 'x')}};
  PcSends(pc.link, MID_TI92, sent);
  const Received r = PcReceives(pc.link);
  // Joined before the calculator's lists are read, since its thread writes them.
  thread.join();
  EXPECT_FALSE(pc.link.AbortFlag);
  EXPECT_EQ(calc.Received(), sent);
  EXPECT_EQ(r.headers.size(), SampleVariables(Model::Ti92).size() + 1);  // memory holds "text" too
  EXPECT_THAT(calc.Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace calcport::sim

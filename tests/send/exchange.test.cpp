// What the senders' shared variable exchange, and the replay, tell the link's observer.
#include "send/exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/byte_file.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

// Writes each event as a line, so that a whole transfer compares as one list.
class RecordingObserver : public link::TransferObserver {
 public:
  // The type is written in decimal, so 0x12 appears as 18 and 0x0B as 11 in the expected lists.
  void VariableStarted(const link::VariableInfo& info) override {
    events.push_back("start " + info.name + " type " + std::to_string(info.typeCode) + " size " +
                     std::to_string(info.size));
  }
  void VariableRefused(uint8_t code) override { events.push_back("refused " + std::to_string(code)); }
  void VariableDone() override { events.push_back("done"); }
  // Faults go into a list of their own: events are compared whole and in order, while a fault is
  // only searched for a piece of its text.
  void Fault(const std::string& what) override { faults.push_back(what); }

  std::vector<std::string> events;
  std::vector<std::string> faults;
};

TEST(VariableExchange, TellsTheObserverOfEachVariableItsRefusalAndItsEnd) {
  const std::vector<sim::Variable> group = {Var("A", 0x12, Bytes(10, 3)), Var("B", 0x12, Bytes(4, 5)),
                                            Var("C", 0x0B, Bytes(6, 6))};
  struct Case {
    Model model;
    const char* name;
    Bytes file;
  };
  // The stored block begins with the PC's acknowledgement of the clear-to-send, and the data
  // packet follows in the same block. The size is put in a single byte, so the contents must stay
  // below 256 bytes.
  auto ti92Block = [](const sim::Variable& v) {
    return Concat({Hex("89 56 00 00"),
                   DataPacket(0x89, 0x15, Concat({Hex("00 00 00 00 00"), {static_cast<uint8_t>(v.contents.size())}, v.contents}))});
  };
  // The size field holds two more than the contents: A with 10 bytes is stored as 12, and the
  // observer must still be told 10. The name's length is fixed at 1 and only the first letter is
  // copied, so this suits one-letter names only.
  auto ti92Header = [](const sim::Variable& v) {
    return DataPacket(0x89, 0x06, Concat({{static_cast<uint8_t>(v.contents.size() + 2)}, Hex("00 00 00"),
                                          {v.type, 1, static_cast<uint8_t>(v.name[0])}}));
  };
  std::vector<Bytes> blocks;
  for (const sim::Variable& v : group) {
    blocks.push_back(ti92Header(v));
    // An empty block sends nothing. It marks the place where the replay waits for the calculator's
    // clear-to-send or refusal before the data may go.
    blocks.push_back({});
    blocks.push_back(ti92Block(v));
  }
  blocks.push_back(Hex("89 92 00 00"));
  const Case cases[] = {
      {Model::Ti85, "GROUP.85G", Ti85File(group)},
      {Model::Ti92, "GROUP.92G", Ti92Indexed(group)},
      {Model::Ti92, "GROUP.92_", Stream(blocks)},
  };
  for (const Case& c : cases) {
    sim::Behaviour refuse;
    // Only B is refused, and it stands between two variables that are accepted, so the test shows
    // that the transfer goes on to C after a refusal.
    refuse.refuse["B"] = 3;
    SendRig rig(c.model, 6, refuse);
    RecordingObserver observer;
    rig.pc.link.observer = &observer;
    WriteFile(c.name, c.file);
    files::ByteFile file = files::ByteFile::OpenForReading(c.name);
    // The file's extension picks the sender, so the three names in the table lead to the three
    // ways of sending, and all of them must report the same events.
    switch (SendKindOf(c.name)) {
      case SendKind::kTi85: SendTi85File(rig.pc.link, rig.pc.console, file); break;
      case SendKind::kTi92Indexed:
        SendTi92File(rig.pc.link, rig.pc.console, file, formats::Ti92Layout::kIndexed);
        break;
      default: ReplayPacketStream(rig.pc.link, rig.pc.console, file); break;
    }
    // A refusal with code 3 must not end the transfer. This is checked before the events, so that
    // a stopped run is reported as such and not as a list that breaks off.
    ASSERT_FALSE(rig.pc.link.AbortFlag) << c.name;
    EXPECT_THAT(observer.events,
                ::testing::ElementsAre("start A type 18 size 10", "done", "start B type 18 size 4",
                                       "refused 3", "start C type 11 size 6", "done"))
        << c.name;
  }
}

// Runs the file's sender (by its extension) against the rig's calculator.
void SendWith(SendRig& rig, const std::string& name, const Bytes& contents) {
  // The senders read from an open file, not from memory, so the bytes are written out first and
  // then opened again under the same name.
  WriteFile(name, contents);
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  // The .85G and .92G names used here reach their own senders. The .92_ stream falls to the
  // default and is replayed.
  switch (SendKindOf(name)) {
    case SendKind::kTi85: SendTi85File(rig.pc.link, rig.pc.console, file); break;
    case SendKind::kTi92Indexed:
      SendTi92File(rig.pc.link, rig.pc.console, file, formats::Ti92Layout::kIndexed);
      break;
    default: ReplayPacketStream(rig.pc.link, rig.pc.console, file); break;
  }
}

// Sends the file to a calculator that behaves as asked, and compares what came of it with the
// case's commands (what the calculator received), observer events, fault and stop.
template <typename Case>
void ExpectOutcome(Model model, uint8_t portType, const sim::Behaviour& behaviour,
                   const std::string& name, const Bytes& file, const Case& c) {
  SendRig rig(model, portType, behaviour);
  RecordingObserver observer;
  rig.pc.link.observer = &observer;
  // This has to be arranged before the send, because SendWith returns only when the transfer is
  // over, and a notice shown on the way needs its key by then.
  AnswerTheNotice(rig);
  SendWith(rig, name, file);
  EXPECT_EQ(rig.pc.link.AbortFlag, c.stopped);
  EXPECT_FALSE(rig.pc.console.KeyPressed());  // a notice took its key
  // The whole list is compared, so a packet sent once too often, left out or sent after the stop
  // makes the case fail.
  EXPECT_EQ(Commands(rig.Calc()), c.commands);
  EXPECT_EQ(observer.events, c.events);
  // An empty text demands that no fault was told at all. Otherwise one fault containing the text
  // is enough, and others may stand beside it.
  if (c.fault.empty()) {
    EXPECT_THAT(observer.faults, ::testing::IsEmpty());
  } else {
    EXPECT_THAT(observer.faults, ::testing::Contains(::testing::HasSubstr(c.fault)));
  }
  // A stopped transfer leaves the calculator in the middle of an exchange, so its own list of
  // errors must be empty only when the transfer ran to its end.
  if (!c.stopped) {
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
  }
}

sim::Behaviour ChecksumErrors(int copies, uint8_t of) {
  sim::Behaviour b;
  // The count holds for each packet of that command, not for the whole transfer: with one error on
  // 0x06, the headers of A and of B both go twice.
  b.checksumErrors = copies;
  b.checksumErrorsOf = of;
  return b;
}

sim::Behaviour Wrong(sim::ReceiverReply inPlaceOf, uint8_t command, uint16_t length = 0,
                     std::optional<uint8_t> machineId = std::nullopt) {
  sim::Behaviour b;
  // Without a machine id the reply carries the calculator's own, so only its command and length
  // are wrong. Giving an id makes the sender of the reply wrong as well.
  b.wrongReply = sim::WrongReply{inPlaceOf, command, length, machineId};
  return b;
}

// Each reply of the calculator is compared with the one its step expects. `other` is a machine
// id that answers no packet of the model, `sibling` one that does (a TI-86, a TI-92 Plus).
TEST(VariableExchange, EveryReplyIsTheOneItsStepExpects) {
  using R = sim::ReceiverReply;
  const std::vector<sim::Variable> group = {Var("A", 0x12, Bytes(10, 3)), Var("B", 0x12, Bytes(4, 5))};
  struct Sender {
    Model model;
    const char* name;
    Bytes file;
    uint8_t mid, other, sibling;
  };
  const Sender senders[] = {
      {Model::Ti85, "GROUP.85G", Ti85File(group), 0x85, 0x89, 0x86},
      {Model::Ti92, "GROUP.92G", Ti92Indexed(group), 0x89, 0x85, 0x88},
  };
  struct Case {
    const char* what;
    // A function of the sender, because some cases need a machine id that differs between the
    // TI-85 and the TI-92. The other cases ignore the argument.
    std::function<sim::Behaviour(const Sender&)> behaviour;
    std::vector<uint8_t> commands;  // what the calculator received
    std::vector<std::string> events;
    std::string fault;  // a substring of one of the faults told; empty: none is told
    bool stopped;
  };
  const std::vector<std::string> both = {"start A type 18 size 10", "done", "start B type 18 size 4", "done"};
  // The start is told before the header is answered, so it appears even when the very first reply
  // ends the transfer. The "done" is missing because the data was never acknowledged.
  const std::vector<std::string> none = {"start A type 18 size 10"};
  const std::vector<std::string> firstSent = {"start A type 18 size 10", "done", "start B type 18 size 4"};
  // For each of the two variables: the header 0x06, the PC's acknowledgement 0x56 of the
  // clear-to-send, and the data 0x15. One end of transmission, 0x92, closes the group.
  const std::vector<uint8_t> whole = {0x06, 0x56, 0x15, 0x06, 0x56, 0x15, 0x92};
  // A packet goes out four times at most. Three checksum errors on the data give 0x15 four times
  // and the transfer goes on; four on the header give 0x06 four times and then the stop. Any other
  // unexpected reply stops at once without a repeat, so those command lists end with the packet
  // that was answered wrongly.
  const Case cases[] = {
      {"a checksum error on each header: each goes again",
       [](const Sender&) {
         sim::Behaviour b = ChecksumErrors(1, 0x06);
         // The length field of the reply says 5 although no data follows. A sender that waited for
         // five bytes would hang here or take them from the next reply.
         b.shortPacketLength = 5;  // 85 5A 05 00 carries no data either
         return b;
       },
       {0x06, 0x06, 0x56, 0x15, 0x06, 0x06, 0x56, 0x15, 0x92}, both,
       "checksum error in the header of \"A\" found by the calculator, sent it again", false},
      {"three checksum errors on each data packet: the fourth copy goes through",
       [](const Sender&) { return ChecksumErrors(3, 0x15); },
       {0x06, 0x56, 0x15, 0x15, 0x15, 0x15, 0x06, 0x56, 0x15, 0x15, 0x15, 0x15, 0x92}, both,
       "checksum error in the data of \"A\"", false},
      {"four checksum errors: the header is given up after three copies more",
       [](const Sender&) { return ChecksumErrors(4, 0x06); }, {0x06, 0x06, 0x06, 0x06}, none,
       "The calculator found a checksum error in the header of \"A\" 4 times; it was sent again 3 "
       "times. The transfer was stopped.",
       true},
      {"a clear-to-send in place of the acknowledgement of the header",
       [](const Sender&) { return Wrong(R::kHeaderAck, 0x09); }, {0x06}, none,
       "answered the header of \"A\" with a clear-to-send (", true},
      {"a variable header in place of the acknowledgement: its data is not waited for",
       [](const Sender&) { return Wrong(R::kHeaderAck, 0x06, 0x300); }, {0x06}, none,
       "with a variable header (", true},
      {"an acknowledgement in place of the clear-to-send",
       [](const Sender&) { return Wrong(R::kClearance, 0x56); }, {0x06}, none,
       "answered the header of \"A\" with an acknowledgement (", true},
      {"a checksum error in place of the clear-to-send: nothing there to send again",
       [](const Sender&) { return Wrong(R::kClearance, 0x5A); }, {0x06}, none,
       "with a checksum error (", true},
      {"a clear-to-send in place of the acknowledgement of the data",
       [](const Sender&) { return Wrong(R::kDataAck, 0x09); }, {0x06, 0x56, 0x15}, none,
       "answered the data of \"A\" with a clear-to-send (", true},
      {"an end of transmission in place of the acknowledgement of the end",
       [](const Sender&) { return Wrong(R::kEndAck, 0x92); }, whole, both,
       "answered the end of transmission with an end of transmission (", true},
      {"an unknown command", [](const Sender&) { return Wrong(R::kHeaderAck, 0xC3, 7); }, {0x06}, none,
       "with packet 0xC3 (", true},
      {"an acknowledgement from a machine that takes no packet of the model",
       [](const Sender& s) { return Wrong(R::kHeaderAck, 0x56, 0, s.other); }, {0x06}, none,
       "which does not take", true},
      {"a machine that takes the model's packets answers as itself",
       [](const Sender& s) {
         sim::Behaviour b;
         // Here all replies come from the sibling machine, which is accepted. The next case uses
         // the same id for the acknowledgement of the data alone, and that stops the transfer,
         // because the machine must not change on the way.
         b.machineId = s.sibling;
         return b;
       },
       whole, both, "", false},
      {"the acknowledgement of the data from another machine than the answers before",
       [](const Sender& s) { return Wrong(R::kDataAck, 0x56, 0, s.sibling); }, {0x06, 0x56, 0x15}, none,
       "the answers before came from", true},
      {"random bytes in place of every reply",
       [](const Sender&) {
         sim::Behaviour b;
         // What the bytes amount to is not fixed, so the expected fault names only the header that
         // was answered and leaves the reply itself open.
         b.randomBytes = 300;
         return b;
       },
       {0x06}, none, "answered the header of \"A\" with", true},
      // A refusal of length 0 carries no code, whatever follows its header (here the checksum
      // 01 00): the byte there is not a code 1 that would end the transfer.
      {"a refusal of length 0 refuses the variable alone",
       [](const Sender&) {
         sim::Behaviour b;
         // The code 1 set here never reaches the sender, since the length below is 0, and the
         // observer is told 0. The commands show the refusal acknowledged with 0x56 and then B's
         // header, with no data for A.
         b.refuse["A"] = 1;
         b.refusalLength = 0;
         b.corruptChecksum = true;
         return b;
       },
       {0x06, 0x56, 0x06, 0x56, 0x15, 0x92},
       {"start A type 18 size 10", "refused 0", "start B type 18 size 4", "done"}, "", false},
  };
  for (const Sender& sender : senders) {
    // Every case runs for both models. ExpectOutcome builds a new rig each time, so no wrong reply
    // or machine id carries over into the next case.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sender.name) + ": " + c.what);
      ExpectOutcome(sender.model, 6, c.behaviour(sender), sender.name, sender.file, c);
    }
  }
}

// The replay expects after each stored block what a calculator answers to it: an
// acknowledgement of the block's last packet, or after an empty block a clear-to-send or a
// refusal. A checksum error sends the last packet of the block again, not the acknowledgement
// in front of a data packet.
TEST(ReplayPacketStream, EveryReplyIsTheOneItsBlockExpects) {
  using R = sim::ReceiverReply;
  // As in the group above, the size is stored with two added, so 10 becomes 12 while the event
  // must say 10. The type is fixed at 0x12, which the events show as 18.
  auto header = [](const std::string& name, size_t size) {
    return DataPacket(0x89, 0x06, Concat({{static_cast<uint8_t>(size + 2)}, Hex("00 00 00 12 01"),
                                          {static_cast<uint8_t>(name[0])}}));
  };
  auto data = [](size_t size) {
    return Concat({Hex("89 56 00 00"),
                   DataPacket(0x89, 0x15, Concat({Hex("00 00 00 00 00"), {static_cast<uint8_t>(size)},
                                                  Bytes(size, 7)}))});
  };
  // Seven blocks: header, empty block and data for each variable, then the end of transmission.
  // The replies are expected at these block borders, so leaving out an empty block would leave the
  // replay no place to wait for the clear-to-send.
  const Bytes stream =
      Stream({header("A", 10), {}, data(10), header("B", 4), {}, data(4), Hex("89 92 00 00")});
  struct Case {
    const char* what;
    sim::Behaviour behaviour;
    std::vector<uint8_t> commands;  // what the calculator received
    std::vector<std::string> events;
    std::string fault;  // a substring of one of the faults told; empty: none is told
    bool stopped;
  };
  auto randomBytes = [] {
    sim::Behaviour b;
    b.randomBytes = 300;
    return b;
  };
  auto refusedWithoutCode = [] {
    sim::Behaviour b;
    b.refuse["A"] = 1;
    b.refusalLength = 0;
    b.corruptChecksum = true;  // the checksum of no data bytes comes as 01 00
    return b;
  };
  const std::vector<std::string> both = {"start A type 18 size 10", "done", "start B type 18 size 4", "done"};
  const std::vector<std::string> none = {"start A type 18 size 10"};
  // The replay keeps the same limit of three repeats. With four errors on the data, 0x56 appears
  // once and 0x15 four times, since the acknowledgement at the head of the block is not repeated.
  // In the last case A's data block is passed over after the refusal, though an acknowledgement
  // still goes out, and the stream continues with B's header.
  const Case cases[] = {
      {"a checksum error on each header", ChecksumErrors(1, 0x06),
       {0x06, 0x06, 0x56, 0x15, 0x06, 0x06, 0x56, 0x15, 0x92}, both,
       "checksum error in the header of \"A\" found by the calculator", false},
      {"three checksum errors on each data packet", ChecksumErrors(3, 0x15),
       {0x06, 0x56, 0x15, 0x15, 0x15, 0x15, 0x06, 0x56, 0x15, 0x15, 0x15, 0x15, 0x92}, both,
       "checksum error in the data of \"A\"", false},
      {"four checksum errors on the data", ChecksumErrors(4, 0x15), {0x06, 0x56, 0x15, 0x15, 0x15, 0x15},
       none, "checksum error in the data of \"A\" 4 times", true},
      {"a clear-to-send after the header block", Wrong(R::kHeaderAck, 0x09), {0x06}, none,
       "answered the header of \"A\" with a clear-to-send (89 09 00 00) where an acknowledgement belongs",
       true},
      {"an acknowledgement after the empty block", Wrong(R::kClearance, 0x56), {0x06}, none,
       "where a clear-to-send or a refusal belongs", true},
      {"a clear-to-send after the data block", Wrong(R::kDataAck, 0x09), {0x06, 0x56, 0x15}, none,
       "answered the data of \"A\" with a clear-to-send", true},
      {"a variable header after the end block", Wrong(R::kEndAck, 0x06, 2),
       {0x06, 0x56, 0x15, 0x06, 0x56, 0x15, 0x92}, both,
       "answered the end of transmission with a variable header", true},
      {"an acknowledgement from a TI-85 to TI-92 packets", Wrong(R::kHeaderAck, 0x56, 0, 0x85), {0x06},
       none, "came from machine 0x85", true},
      {"random bytes", randomBytes(), {0x06}, none, "answered the header of \"A\" with", true},
      {"a refusal of length 0 refuses the variable alone", refusedWithoutCode(),
       {0x06, 0x56, 0x06, 0x56, 0x15, 0x92},
       {"start A type 18 size 10", "refused 0", "start B type 18 size 4", "done"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The extension .92_ is what leads SendWith to the replay. The same stream serves every case,
    // and only the calculator's behaviour changes.
    ExpectOutcome(Model::Ti92, 1, c.behaviour, "TWO.92_", stream, c);
  }
}

}  // namespace
}  // namespace calcport::send

// The register writes of the port set-up, the Graph Link flush and the line drivers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"

namespace calcport::link {
namespace {

// Every register access in order; a UART receiver holding `waiting` bytes answers the flush.
class RecordingPort : public ports::PortIo {
 public:
  // The defaulted comparison lets gmock match whole log entries by value; the stream operator
  // makes a failed match readable, with address and value in hex.
  struct Access {
    char kind;  // 'i' read, 'o' write
    uint16_t address;
    uint8_t value;
    bool operator==(const Access&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Access& a) {
      return os << a.kind << " 0x" << std::hex << a.address << "=0x" << int{a.value};
    }
  };

  // The value is worked out first and logged last, so the log holds what the caller was told. An
  // address that is not modelled, or the data register with nothing waiting, reads 0xFF.
  uint8_t In(uint16_t address) override {
    uint8_t value = 0xFF;
    // Bit 0 of the line status says that a byte waits: 0x61 while the queue holds something, 0x60
    // once it is empty.
    if (address == uartBase + 5) value = waiting.empty() ? 0x60 : 0x61;
    if (address == uartBase + 0 && !waiting.empty()) {
      value = waiting.front();
      waiting.pop_front();
    }
    // One field feeds both the UART's modem status and the parallel port's status, so a test sets
    // the input the same way for either port type.
    if (address == uartBase + 6 || address == 0x379) value = lineInput;
    log.push_back({'i', address, value});
    return value;
  }
  void Out(uint16_t address, uint8_t value) override { log.push_back({'o', address, value}); }

  std::vector<Access> log;
  std::deque<uint8_t> waiting;
  // Must be the base of the port type under test wherever the UART is read; otherwise its line
  // status reads 0xFF, which has the data bit set.
  uint16_t uartBase = 0x2F8;
  uint8_t lineInput = 0x30;
};

using A = RecordingPort::Access;

// The order of the members matters: console refers to terminal, host to console, and link to port
// and host, so each is built after what it uses.
struct LinkRig {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  RecordingPort port;
  ConsoleLinkHost<terminal::Console> host{console};
  Link link{port, host};
};

// The casts are needed because b + 1 is an int, which braces do not narrow to uint16_t. The
// register at b + 4 is expected twice, in its turn and again at the end.
std::vector<A> TwoWireSetup(uint16_t b) {
  return {{'o', uint16_t(b + 1), 0x00}, {'o', uint16_t(b + 2), 0x01}, {'o', uint16_t(b + 3), 0x00},
          {'o', uint16_t(b + 4), 0x03}, {'o', uint16_t(b + 5), 0x60}, {'o', uint16_t(b + 6), 0x32},
          {'o', uint16_t(b + 7), 0x00}, {'o', uint16_t(b + 4), 0x03}};
}

// 0x83 opens the divisor latch, so the next two writes set divisor 0x000C, which is 9600 baud from
// the usual 115200 base. 0x03 closes the latch again and leaves 8 data bits, no parity and one
// stop bit. The final read is the flush finding nothing.
std::vector<A> GraphLinkSetup(uint16_t b) {
  return {{'o', uint16_t(b + 3), 0x83}, {'o', uint16_t(b + 0), 0x0C}, {'o', uint16_t(b + 1), 0x00},
          {'o', uint16_t(b + 3), 0x03}, {'o', uint16_t(b + 4), 0x03}, {'i', uint16_t(b + 5), 0x60}};
}

TEST(SetupPort, WritesTheRegistersOfEachPortTypeInOrder) {
  struct Case {
    uint8_t type;
    uint16_t base;
    bool uart;
    std::vector<A> log;
  };
  const Case cases[] = {
      {1, 0x3F8, false, TwoWireSetup(0x3F8)}, {2, 0x2F8, false, TwoWireSetup(0x2F8)},
      {3, 0x3E8, false, TwoWireSetup(0x3E8)}, {4, 0x2E8, false, TwoWireSetup(0x2E8)},
      {5, 0x1234, false, {{'o', 0x378, 0x03}}},
      {6, 0x3F8, true, GraphLinkSetup(0x3F8)}, {7, 0x2F8, true, GraphLinkSetup(0x2F8)},
      {8, 0x3E8, true, GraphLinkSetup(0x3E8)}, {9, 0x2E8, true, GraphLinkSetup(0x2E8)},
      // A damaged configuration: set up as type 1, nothing outside the port table is touched.
      {0, 0x3F8, false, TwoWireSetup(0x3F8)}, {42, 0x3F8, false, TwoWireSetup(0x3F8)},
  };
  for (const Case& c : cases) {
    LinkRig rig;
    rig.port.uartBase = c.base;
    rig.link.PortType = c.type;
    rig.link.PortBase = 0x1234;  // the parallel type must leave it alone
    // Starts as the opposite of what is expected, so the check below fails if SetupPort leaves the
    // flag untouched.
    rig.link.UartMode = !c.uart;
    SetupPort(rig.link);
    EXPECT_THAT(rig.port.log, ::testing::ElementsAreArray(c.log)) << "type " << int{c.type};
    EXPECT_EQ(rig.link.PortBase, c.base) << "type " << int{c.type};
    EXPECT_EQ(rig.link.UartMode, c.uart) << "type " << int{c.type};
    EXPECT_FALSE(rig.link.AbortFlag);
  }
}

TEST(SetupPort, GraphLinkFlushDropsEachWaitingByteWithAMillisecondPause) {
  LinkRig rig;
  rig.link.PortType = 7;
  rig.port.waiting = {0xAA, 0xBB};
  SetupPort(rig.link);
  std::vector<A> expected = GraphLinkSetup(0x2F8);
  // The helper ends with the status read of an empty receiver. With two bytes waiting that read
  // comes last instead, after a status and data pair for each byte.
  expected.pop_back();
  expected.insert(expected.end(), {{'i', 0x2FD, 0x61}, {'i', 0x2F8, 0xAA}, {'i', 0x2FD, 0x61},
                                   {'i', 0x2F8, 0xBB}, {'i', 0x2FD, 0x60}});
  EXPECT_THAT(rig.port.log, ::testing::ElementsAreArray(expected));
  EXPECT_EQ(rig.terminal.NowMs(), 2);
  EXPECT_TRUE(rig.port.waiting.empty());
}

TEST(SetupPort, AKeyEndsAFlushThatNeverRunsDryAndStaysPending) {
  LinkRig rig;
  rig.link.PortType = 6;
  rig.port.uartBase = 0x3F8;
  rig.port.waiting.assign(100000, 0x55);
  rig.terminal.PushAfterPolls(5, terminal::KeyEvent::Char('x'));
  SetupPort(rig.link);
  // Fewer than 1000 of the 100000 bytes may be dropped before the key is noticed.
  EXPECT_GT(rig.port.waiting.size(), 99000u);
  EXPECT_TRUE(rig.console.KeyPressed());
  EXPECT_TRUE(rig.link.UartMode);
}

TEST(WriteLines, DropsTheBitsAboveTheTwoLines) {
  struct Case {
    uint8_t type;
    uint8_t value;
    A write;
  };
  const Case cases[] = {
      {1, 7, {'o', 0x3FC, 3}}, {2, 0xFE, {'o', 0x2FC, 2}}, {5, 7, {'o', 0x378, 3}},
      {5, 0x11, {'o', 0x378, 1}}, {9, 0x04, {'o', 0x2EC, 0}},
  };
  for (const Case& c : cases) {
    LinkRig rig;
    // Only type 9 reads the UART during set-up, so its base serves all the cases.
    rig.port.uartBase = 0x2E8;
    rig.link.PortType = c.type;
    SetupPort(rig.link);
    rig.port.log.clear();
    WriteLines(rig.link, c.value);
    EXPECT_THAT(rig.port.log, ::testing::ElementsAre(c.write)) << int{c.type} << " " << int{c.value};
  }
}

// Status bit 4 becomes bit 0 and bit 5 becomes bit 1, so 0x20 gives 2. In 0xCF and 0x8F both are
// clear and the other bits must not leak through.
TEST(ReadLines, CrossesCtsAndDsrIntoTheLineValue) {
  struct Case {
    uint8_t type;
    uint8_t status;
    uint8_t value;
  };
  const Case cases[] = {
      {1, 0x30, 3}, {1, 0x10, 1}, {1, 0x20, 2}, {1, 0xCF, 0},
      {5, 0x30, 3}, {5, 0x10, 1}, {5, 0x20, 2}, {5, 0x8F, 0},
  };
  for (const Case& c : cases) {
    LinkRig rig;
    rig.link.PortType = c.type;
    rig.port.uartBase = 0x3F8;
    rig.port.lineInput = c.status;
    EXPECT_EQ(ReadLines(rig.link), c.value) << int{c.type} << " " << int{c.status};
    EXPECT_FALSE(rig.link.AbortFlag);
  }
}

TEST(ReadLines, APendingKeyReleasesTheLinesSetsTheFlagAndStaysUnread) {
  LinkRig rig;
  rig.link.PortType = 2;
  SetupPort(rig.link);
  rig.port.log.clear();
  rig.port.lineInput = 0x20;
  rig.terminal.Type("q");
  // The value comes from the status read, which the log shows ahead of the releasing write of 3.
  EXPECT_EQ(ReadLines(rig.link), 2);
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_THAT(rig.port.log, ::testing::ElementsAre(A{'i', 0x2FE, 0x20}, A{'o', 0x2FC, 0x03}));
  EXPECT_EQ(rig.console.ReadKey(), 'q');
}

TEST(ReadLines, AKeyPressedBeforeATransferHasNoEffectUntilTheFirstRead) {
  LinkRig rig;
  rig.link.PortType = 1;
  rig.terminal.Type("k");
  SetupPort(rig.link);  // the two-wire set-up reads nothing
  EXPECT_FALSE(rig.link.AbortFlag);
  ReadLines(rig.link);
  EXPECT_TRUE(rig.link.AbortFlag);
}

}  // namespace
}  // namespace calcport::link

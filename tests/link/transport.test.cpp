// Bytes, blocks and headers end to end: the program's transport against the calculator's end of
// a virtual two-wire cable (file and in-memory, serial and parallel) and of a real
// pseudo-terminal (Graph Link over termios).
#include "link/transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

#include "link/link_rig.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "sim/byte_end.h"
#include "sim/pty.h"
#include "sim/two_wire_end.h"

namespace calcport::link {
namespace {

using namespace std::chrono_literals;
using ports::CableEnd;
using testing::Eventually;
using testing::PcEnd;
using testing::TempPath;
using Bytes = std::vector<uint8_t>;

// The two-wire cable file on COM2, the in-memory cable on the parallel port, a Graph Link on a
// pseudo-terminal on COM2.
enum class Cable { WireFile, Parallel, GraphLink };

// The program on one side, the calculator's end of the chosen cable on the other.
struct Rig {
  explicit Rig(Cable kind) : cable(kind) {
    switch (kind) {
      case Cable::WireFile:
        file = ports::WireCableFile::Open(path.str());
        pc.bus.AttachCom(1, std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(path.str())));
        pc.link.PortType = 2;
        calc = std::make_unique<sim::TwoWireEnd>(*file, 500ms);
        lines = file.get();
        break;
      case Cable::Parallel:
        pc.bus.AttachLpt(std::make_unique<ports::CableParallelPort>(
            [this]() -> ports::TwoWireCable& { return memory; }));
        pc.link.PortType = 5;
        calc = std::make_unique<sim::TwoWireEnd>(memory, 500ms);
        lines = &memory;
        break;
      case Cable::GraphLink:
        pty = std::make_unique<sim::PseudoTerminal>();
        pc.bus.AttachCom(1, std::make_unique<ports::SerialDevice>(pty->SlavePath()));
        pc.link.PortType = 7;
        calc = std::make_unique<sim::FdByteEnd>(pty->MasterFd());
        break;
    }
    SetupPort(pc.link);
  }

  bool TwoWire() const { return cable != Cable::GraphLink; }
  // What the program drives on a two-wire cable (3 = both released).
  uint8_t PcDrive() const { return lines ? lines->Driven(CableEnd::Pc) : 3; }

  // Runs `work` as the calculator; joined (after a stop request) when the rig goes.
  template <typename Work>
  void Calculator(Work work) {
    thread = std::jthread([this, work](std::stop_token stop) { work(*calc, stop); });
  }

  sim::Deadline Soon(const std::stop_token& stop) { return sim::Deadline::In(stop, 2000ms); }

  Cable cable;
  TempPath path{"cable"};
  PcEnd pc;
  std::unique_ptr<ports::WireCableFile> file;
  ports::MemoryCable memory;
  std::unique_ptr<sim::PseudoTerminal> pty;
  ports::TwoWireCable* lines = nullptr;
  std::unique_ptr<sim::CalcLink> calc;
  std::jthread thread;
};

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return b;
}

class Transport : public ::testing::TestWithParam<Cable> {};

TEST_P(Transport, BlocksGoBothWaysUnchanged) {
  Rig rig(GetParam());
  const Bytes sent = Pattern(600);
  Bytes received;
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    for (size_t i = 0; i < sent.size(); ++i) {
      auto b = calc.Receive(rig.Soon(stop));
      if (!b) return;
      received.push_back(*b);
    }
    for (uint8_t b : sent)
      if (!calc.Send(static_cast<uint8_t>(~b), rig.Soon(stop))) return;
  });
  SendBlock(rig.pc.link, sent);
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  std::vector<uint8_t> back(sent.size());
  ReceiveBlock(rig.pc.link, static_cast<uint16_t>(back.size()), 0, back);
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  rig.thread.join();
  EXPECT_EQ(received, sent);
  for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], static_cast<uint8_t>(~sent[i])) << i;
  EXPECT_EQ(rig.PcDrive(), 3);
}

TEST_P(Transport, HeaderLengthGoesLowByteFirst) {
  Rig rig(GetParam());
  Bytes received;
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    for (int i = 0; i < 4; ++i)
      if (auto b = calc.Receive(rig.Soon(stop))) received.push_back(*b);
    for (uint8_t b : Bytes{0x89, 0x15, 0x34, 0x12}) calc.Send(b, rig.Soon(stop));
  });
  SendHeader(rig.pc.link, 0x85, 0x06, 0x0102);
  uint8_t mid = 0, cmd = 0;
  uint16_t length = 0;
  ReceiveHeader(rig.pc.link, mid, cmd, length);
  rig.thread.join();
  EXPECT_THAT(received, ::testing::ElementsAre(0x85, 0x06, 0x02, 0x01));
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_EQ(mid, 0x89);
  EXPECT_EQ(cmd, 0x15);
  EXPECT_EQ(length, 0x1234);
}

TEST_P(Transport, ReceiveBlockFillsOnlyItsRange) {
  Rig rig(GetParam());
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    for (uint8_t b : Bytes{0xA1, 0xA2, 0xA3, 0xA4}) calc.Send(b, rig.Soon(stop));
  });
  std::array<uint8_t, 10> buffer;
  buffer.fill(0xEE);
  ReceiveBlock(rig.pc.link, 3, 5, buffer);
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_THAT(buffer, ::testing::ElementsAre(0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xA1, 0xA2, 0xA3, 0xEE, 0xEE));
  // A range that would run past the buffer takes nothing from the line and writes nothing.
  std::array<uint8_t, 16> guarded;
  guarded.fill(0xEE);
  ReceiveBlock(rig.pc.link, 3, 6, std::span(guarded).first(8));
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_THAT(guarded, ::testing::Each(0xEE));
  rig.pc.link.AbortFlag = false;
  EXPECT_EQ(ReceiveByte(rig.pc.link), 0xA4);
}

TEST_P(Transport, HeaderCutShortInItsThirdByteKeepsTheIdsAndNotTheLength) {
  Rig rig(GetParam());
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    calc.Send(0x85, rig.Soon(stop));
    calc.Send(0x56, rig.Soon(stop));
    std::this_thread::sleep_for(30ms);  // the program has both bytes and waits for the third
    rig.pc.PressKey();
  });
  uint8_t mid = 0, cmd = 0;
  uint16_t length = 0xBEEF;
  ReceiveHeader(rig.pc.link, mid, cmd, length);
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_EQ(mid, 0x85);
  EXPECT_EQ(cmd, 0x56);
  EXPECT_EQ(length, 0xBEEF);
  EXPECT_EQ(rig.PcDrive(), 3);
  EXPECT_TRUE(rig.pc.console.KeyPressed());
}

TEST_P(Transport, ASetFlagStopsTwoWireSendsButNotTheUart) {
  Rig rig(GetParam());
  std::optional<uint8_t> got;
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    got = calc.Receive(sim::Deadline::In(stop, 150ms));
  });
  rig.pc.link.AbortFlag = true;
  SendByte(rig.pc.link, 0x5A);
  EXPECT_EQ(rig.PcDrive(), 3);
  rig.thread.join();
  if (rig.TwoWire())
    EXPECT_FALSE(got);
  else
    EXPECT_EQ(got, 0x5A);
}

TEST_P(Transport, ACalculatorThatNeverAnswersIsWaitedForUntilAKey) {
  Rig rig(GetParam());  // nothing runs at the calculator's end
  // About two seconds of waiting: a second of short sleeps, then the long ones of a quiet line.
  rig.pc.terminal.PushAfterPolls(1050, terminal::KeyEvent::Char('q'));
  ReceiveByte(rig.pc.link);
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_EQ(rig.pc.console.ReadKey(), 'q');

  rig.pc.link.AbortFlag = false;
  rig.pc.terminal.PushAfterPolls(1050, terminal::KeyEvent::Char('r'));
  const Bytes block = Pattern(64);
  SendBlock(rig.pc.link, block);  // the Graph Link's FIFO is drained by the tty: no wait there
  if (rig.TwoWire()) {
    EXPECT_TRUE(rig.pc.link.AbortFlag);
    EXPECT_EQ(rig.PcDrive(), 3);
    EXPECT_EQ(rig.pc.console.ReadKey(), 'r');
  }
}

TEST_P(Transport, AKeyAbortsAtAnyPointOfATransfer) {
  // The key comes after a growing number of looks at the keyboard, so the abort lands in every
  // phase of the handshake: waiting for a bit, in the middle of one, between bytes.
  for (uint64_t polls : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987}) {
    Rig rig(GetParam());
    rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
      // Half the block, then silence: however fast the bytes come, the program ends up waiting,
      // and the key is seen at the latest there.
      for (int i = 0; i < 32 && !stop.stop_requested(); ++i)
        if (!calc.Send(static_cast<uint8_t>(0x5A ^ i), sim::Deadline::In(stop, 200ms))) return;
    });
    rig.pc.terminal.PushAfterPolls(polls, terminal::KeyEvent::Char('k'));
    std::array<uint8_t, 64> buffer{};
    ReceiveBlock(rig.pc.link, 64, 0, buffer);
    rig.thread.request_stop();
    rig.thread.join();
    EXPECT_TRUE(rig.pc.link.AbortFlag) << polls;
    EXPECT_EQ(rig.PcDrive(), 3) << polls;
    EXPECT_TRUE(rig.pc.console.KeyPressed()) << polls;
  }
}

TEST_P(Transport, AByteAfterALongSilenceIsTakenSoon) {
  Rig rig(GetParam());
  std::chrono::steady_clock::time_point sent;
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    std::this_thread::sleep_for(400ms);  // long enough for the program's wait to be asleep
    sent = std::chrono::steady_clock::now();
    calc.Send(0xC3, rig.Soon(stop));
  });
  rig.pc.terminal.PushAfterPolls(uint64_t{1} << 40, terminal::KeyEvent::Char('x'));  // never hang
  EXPECT_EQ(ReceiveByte(rig.pc.link), 0xC3);
  const auto taken = std::chrono::steady_clock::now();
  rig.thread.join();
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_LT(taken - sent, 100ms);
}

// What the observer is told of a block: now and then while it goes, never backwards, and the
// whole block at its end; a block cut short by a key is not told as whole.
struct ProgressLog : TransferObserver {
  std::vector<std::pair<size_t, size_t>> calls;
  void BlockProgress(size_t done, size_t total) override { calls.emplace_back(done, total); }
};

TEST_P(Transport, BlockProgressIsToldNowAndThenAndAtTheEnd) {
  Rig rig(GetParam());
  ProgressLog log;
  rig.pc.link.observer = &log;
  const Bytes sent = Pattern(1024);
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    for (size_t i = 0; i < sent.size(); ++i) {  // 128 bytes at a time, 40 ms apart
      if (i % 128 == 0) std::this_thread::sleep_for(40ms);
      if (!calc.Send(sent[i], rig.Soon(stop))) return;
    }
  });
  Bytes received(sent.size());
  ReceiveBlock(rig.pc.link, static_cast<uint16_t>(received.size()), 0, received);
  rig.thread.join();
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_EQ(received, sent);
  ASSERT_GE(log.calls.size(), 2u);  // about 320 ms of block: a report every 100 ms or so
  EXPECT_LE(log.calls.size(), 6u);
  EXPECT_EQ(log.calls.back(), (std::pair<size_t, size_t>{1024, 1024}));
  for (size_t i = 0; i < log.calls.size(); ++i) {
    EXPECT_EQ(log.calls[i].second, 1024u);
    if (i > 0) {
      EXPECT_GT(log.calls[i].first, log.calls[i - 1].first);
    }
  }

  log.calls.clear();
  rig.pc.terminal.PushAfterPolls(50, terminal::KeyEvent::Char('k'));
  ReceiveBlock(rig.pc.link, 64, 0, received);  // nothing comes
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_TRUE(log.calls.empty());
}

TEST_P(Transport, ASetFlagSendsNoBitOnTwoWiresAndOneByteOfEachBlockOnTheGraphLink) {
  Rig rig(GetParam());
  Bytes got;
  rig.Calculator([&](sim::CalcLink& calc, std::stop_token stop) {
    while (auto b = calc.Receive(sim::Deadline::In(stop, 150ms))) got.push_back(*b);
  });
  rig.pc.link.AbortFlag = true;
  SendBlock(rig.pc.link, Pattern(40));
  SendHeader(rig.pc.link, 0x89, 0x56, 0);
  rig.thread.join();
  if (rig.TwoWire())
    EXPECT_TRUE(got.empty());
  else
    EXPECT_EQ(got, (Bytes{Pattern(1)[0], 0x89}));
}

std::string CableName(const ::testing::TestParamInfo<Cable>& cable) {
  static const char* const kNames[] = {"WireFile", "Parallel", "GraphLink"};
  return kNames[static_cast<int>(cable.param)];
}

INSTANTIATE_TEST_SUITE_P(Cables, Transport,
                         ::testing::Values(Cable::WireFile, Cable::Parallel, Cable::GraphLink),
                         CableName);

TEST(GraphLinkTransport, AKeyWhileTheCalculatorTakesNothingLeavesTheFirstBytesOnTheLine) {
  Rig rig(Cable::GraphLink);
  const Bytes block = Pattern(60000);  // more than a pseudo-terminal holds
  std::jthread user([&] {
    std::this_thread::sleep_for(200ms);
    rig.pc.PressKey();
  });
  SendBlock(rig.pc.link, block);
  user.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  Bytes got;
  while (auto b = rig.calc->Receive(sim::Deadline::In({}, 100ms))) got.push_back(*b);
  ASSERT_FALSE(got.empty());
  ASSERT_LT(got.size(), block.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), block.begin()));
}

// The calculator's side of single bits, for stopping a handshake in the middle of a byte.
struct BitRig {
  ports::MemoryCable cable;
  PcEnd pc;
  BitRig() {
    pc.bus.AttachCom(0, std::make_unique<ports::CableSerialPort>(
                            [this]() -> ports::TwoWireCable& { return cable; }));
    pc.link.PortType = 1;
    SetupPort(pc.link);
  }
  uint8_t Levels() const { return cable.Read(CableEnd::Calculator); }  // bit 0 A, bit 1 B
  void Drive(uint8_t v) { cable.Drive(CableEnd::Calculator, v); }
};

TEST(TwoWireTransport, AKeyInTheMiddleOfAReceivedByteReleasesTheLines) {
  BitRig rig;
  std::jthread calc([&] {
    for (int bit = 0; bit < 3; ++bit) {  // three 1 bits: pull A, wait for B, release, wait
      if (!Eventually([&] { return rig.Levels() == 3; })) return;
      rig.Drive(2);
      if (!Eventually([&] { return !(rig.Levels() & 2); })) return;
      rig.Drive(3);
      if (!Eventually([&] { return (rig.Levels() & 2) != 0; })) return;
    }
    rig.Drive(1);  // the fourth bit: line B pulled, a 0 ... and then nothing more
    Eventually([&] { return !(rig.Levels() & 1); });
    rig.pc.PressKey();
  });
  const uint8_t value = ReceiveByte(rig.pc.link);
  calc.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_EQ(value & 0x07, 0x07);
  EXPECT_EQ(rig.cable.Driven(CableEnd::Pc), 3);
  EXPECT_TRUE(rig.pc.console.KeyPressed());
}

TEST(TwoWireTransport, AKeyInTheMiddleOfASentByteReleasesTheLines) {
  BitRig rig;
  std::jthread calc([&] {
    for (int bit = 0; bit < 3; ++bit) {  // answers three bits, then holds its answer
      if (!Eventually([&] { return rig.Levels() != 3; })) return;
      const bool one = rig.Levels() == 2;
      rig.Drive(one ? 1 : 2);
      const uint8_t theirs = one ? 1 : 2;
      if (!Eventually([&] { return (rig.Levels() & theirs) != 0; })) return;
      if (bit == 2) break;
      rig.Drive(3);
    }
    rig.pc.PressKey();
  });
  SendByte(rig.pc.link, 0xA5);
  calc.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_EQ(rig.cable.Driven(CableEnd::Pc), 3);
  EXPECT_TRUE(rig.pc.console.KeyPressed());
}

TEST(TwoWireTransport, BothLinesLowAtTheStartOfABitIsAZero) {
  BitRig rig;
  std::jthread calc([&] {
    for (int bit = 0; bit < 8; ++bit) {
      if (!Eventually([&] { return rig.Levels() == 3; })) return;
      if (bit % 2 == 0) {  // a 1: line A pulled, answered on line B
        rig.Drive(2);
        if (!Eventually([&] { return !(rig.Levels() & 2); })) return;
        rig.Drive(3);
        if (!Eventually([&] { return (rig.Levels() & 2) != 0; })) return;
      } else {  // both lines pulled; the answer on line A cannot be seen under our own pull
        rig.Drive(0);
        std::this_thread::sleep_for(5ms);
        rig.Drive(3);
        if (!Eventually([&] { return (rig.Levels() & 1) != 0; })) return;
      }
    }
  });
  rig.pc.terminal.PushAfterPolls(50'000'000, terminal::KeyEvent::Char('x'));  // never hang
  const uint8_t value = ReceiveByte(rig.pc.link);
  calc.join();
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_EQ(value, 0x55);
}

}  // namespace
}  // namespace calcport::link

// A block received over the two-wire cable and cut short by a key in the middle of a byte: the
// bytes that arrived whole are stored, the one cut short leaves its place in the buffer as it was.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "link/link_rig.h"
#include "link/transport.h"
#include "platform/ports/port_wire.h"

namespace calcport::link {
namespace {

using ports::CableEnd;
using testing::Eventually;
using testing::PcEnd;

// The calculator's end of an in-memory two-wire cable on COM1, driven one bit at a time.
struct BitSender {
  ports::MemoryCable cable;
  PcEnd pc;
  BitSender() {
    pc.bus.AttachCom(0, std::make_unique<ports::CableSerialPort>(
                            [this]() -> ports::TwoWireCable& { return cable; }));
    pc.link.PortType = 1;
    SetupPort(pc.link);
  }
  uint8_t Levels() const { return cable.Read(CableEnd::Calculator); }  // bit 0 A, bit 1 B

  // A 1 pulls line A, a 0 line B; the program answers on the other line, and both let go.
  bool Bit(bool one) {
    const uint8_t answer = one ? 2 : 1;
    if (!Eventually([&] { return Levels() == 3; })) return false;
    cable.Drive(CableEnd::Calculator, one ? 2 : 1);
    if (!Eventually([&] { return !(Levels() & answer); })) return false;
    cable.Drive(CableEnd::Calculator, 3);
    return Eventually([&] { return (Levels() & answer) != 0; });
  }
};

TEST(ReceiveBlockAbort, AKeyInTheMiddleOfAByteLeavesThatBufferByteAsItWas) {
  BitSender rig;
  std::jthread calc([&] {
    for (int bit = 0; bit < 8; ++bit)  // 0x5C, least significant bit first
      if (!rig.Bit((0x5C >> bit) & 1)) return;
    for (int bit = 0; bit < 3; ++bit)  // three bits of the next byte, then the user gives up
      if (!rig.Bit(true)) return;
    rig.pc.PressKey();
  });
  std::vector<uint8_t> buffer(8, 0xEE);
  ReceiveBlock(rig.pc.link, 4, 2, buffer);
  calc.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0xEE, 0xEE, 0x5C, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

}  // namespace
}  // namespace calcport::link

// The calculator's end of a two-wire cable: the four-step handshake per bit, least significant
// bit first, as a calculator's link port does it.
#pragma once

#include <chrono>

#include "platform/ports/wire_cable.h"
#include "sim/calc_link.h"

namespace calcport::sim {

class TwoWireEnd : public CalcLink {
 public:
  explicit TwoWireEnd(ports::TwoWireCable& cable,
                      std::chrono::milliseconds byteTimeout = std::chrono::milliseconds(2000))
      : cable_(&cable), byteTimeout_(byteTimeout) {}

  bool Send(uint8_t value, const Deadline& deadline) override;
  std::optional<uint8_t> Receive(const Deadline& deadline) override;
  void Release() override;

  // True when the other end holds a line low: a byte is starting.
  bool LinePulled() const;

 private:
  // Waits until the line levels satisfy `done`; false (lines released) on time-out.
  template <typename Done>
  bool WaitLevels(Done done, const Deadline& deadline);

  // How long the calculator waits before it answers a byte: the other end must get to see the
  // lines released at the end of its byte, and on a busy machine it may not run for a while.
  static constexpr auto kTurnaround = std::chrono::milliseconds(2);
  // An answer line held longer than this after our last bit is the other end's next byte
  // (it let go and pulled the same line again while we were not looking).
  static constexpr auto kAnswerHeld = std::chrono::milliseconds(100);
  // Looks at the lines between two readings of the clock.
  static constexpr unsigned kLooksBeforeClock = 64;

  ports::TwoWireCable* cable_;
  std::chrono::milliseconds byteTimeout_;
  bool turnaround_ = false;  // the last byte was received: pause before answering
};

}  // namespace calcport::sim

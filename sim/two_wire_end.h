// The calculator's end of a two-wire cable: the four-step handshake per bit, least significant
// bit first, as a calculator's link port does it.
#pragma once

#include <chrono>
#include <random>

#include "platform/ports/wire_cable.h"
#include "sim/calc_link.h"

namespace calcport::sim {

class TwoWireEnd : public CalcLink {
 public:
  // With `lookEvery` zero the end looks back to back while a transfer is under way, and forgives
  // the other end a line pulled again at once after its release (see Send). Otherwise it paces
  // itself as a calculator's polling loop does: it looks at the lines once every `lookEvery`,
  // and after each look may stay away for a further random time of up to as long, and it sees
  // a release only when the line is still released when it looks (unless it was itself kept
  // from looking, see kLookLatitude).
  explicit TwoWireEnd(ports::TwoWireCable& cable,
                      std::chrono::milliseconds byteTimeout = std::chrono::milliseconds(2000),
                      std::chrono::microseconds lookEvery = {})
      : cable_(&cable), byteTimeout_(byteTimeout), lookEvery_(lookEvery) {}

  bool Send(uint8_t value, const Deadline& deadline) override;
  std::optional<uint8_t> Receive(const Deadline& deadline) override;
  void Release() override;

  // True when the other end holds a line low: a byte is starting.
  bool LinePulled() const;

 private:
  // Waits until the line levels satisfy `done`; false (lines released) on time-out.
  template <typename Done>
  bool WaitLevels(Done done, const Deadline& deadline);
  // The time away between two looks of a paced end.
  void StayAway();

  // How long the calculator waits before it answers a byte: the other end must get to see the
  // lines released at the end of its byte, and on a busy machine it may not run for a while.
  static constexpr auto kTurnaround = std::chrono::milliseconds(2);
  // ... when paced: a slow calculator takes its time, and the other end, a process of this
  // machine, may not get to look for some milliseconds when every core is busy.
  static constexpr auto kPacedTurnaround = std::chrono::milliseconds(10);
  // A paced look later than twice the interval and this much after the one before is one the
  // end was kept from (its process did not get to run): a calculator would have looked in
  // between. When one of the first kLooksThatCanMiss looks after our last bit came that late,
  // a release missed there is the end's own doing, and it forgives as the unpaced end does.
  static constexpr auto kLookLatitude = std::chrono::microseconds(50);
  static constexpr unsigned kLooksThatCanMiss = 3;
  // An answer line held longer than this after our last bit is the other end's next byte
  // (it let go and pulled the same line again while we were not looking).
  static constexpr auto kAnswerHeld = std::chrono::milliseconds(100);
  // Looks at the lines between two readings of the clock.
  static constexpr unsigned kLooksBeforeClock = 64;

  ports::TwoWireCable* cable_;
  std::chrono::milliseconds byteTimeout_;
  std::chrono::microseconds lookEvery_;
  std::minstd_rand random_{std::random_device{}()};
  bool turnaround_ = false;  // the last byte was received: pause before answering
  Clock::time_point lastLook_;  // of a paced end
  bool lateLook_ = false;       // the last look came later than the pace allows
};

}  // namespace calcport::sim

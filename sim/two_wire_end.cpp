// The calculator's two-wire handshake.
#include "sim/two_wire_end.h"

#include <sys/prctl.h>

#include <cstdint>

#include "platform/ports/port_io.h"

namespace calcport::sim {
namespace {
using ports::CableEnd;
// Calculator end, uncrossed: bit 0 is line A, bit 1 line B; 1 = high.
constexpr uint8_t kA = 1;
constexpr uint8_t kB = 2;
constexpr uint8_t kBoth = 3;
}  // namespace

void TwoWireEnd::StayAway() {
  // A sleep of a few tens of microseconds would otherwise be stretched by the timer slack
  // (50 us by default) of the thread: asked for once on each thread that plays the calculator.
  thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
  (void)precise;
  const auto away = lookEvery_ + std::chrono::microseconds(std::uniform_int_distribution<int64_t>(
                                     0, lookEvery_.count())(random_));
  std::this_thread::sleep_for(away);
}

template <typename Done>
bool TwoWireEnd::WaitLevels(Done done, const Deadline& deadline) {
  if (lookEvery_.count() > 0) {
    for (;;) {
      const Clock::time_point now = Clock::now();
      lateLook_ = now - lastLook_ > lookEvery_ * 2 + kLookLatitude;
      lastLook_ = now;
      if (done(cable_->Read(CableEnd::Calculator))) return true;
      if (deadline.Passed()) {
        Release();
        return false;
      }
      StayAway();
    }
  }
  Backoff backoff;
  for (;;) {
    if (done(cable_->Read(CableEnd::Calculator))) return true;
    ports::PollPause();
    if (!backoff.Pause(deadline)) {
      Release();
      return false;
    }
  }
}

void TwoWireEnd::Release() { cable_->Drive(CableEnd::Calculator, kBoth); }

bool TwoWireEnd::LinePulled() const { return cable_->Read(CableEnd::Calculator) != kBoth; }

bool TwoWireEnd::Send(uint8_t value, const Deadline& deadline) {
  if (turnaround_) {
    // A calculator takes a moment before it answers: the other end must get to see the lines
    // released at the end of the byte it sent before the first bit of the answer pulls one.
    turnaround_ = false;
    std::this_thread::sleep_for(lookEvery_.count() > 0 ? kPacedTurnaround : kTurnaround);
  }
  Deadline bitDeadline = deadline;  // the caller's until the byte begins, then the byte time-out
  for (int i = 0; i < 8; ++i) {
    // A bit may start only when the receiver has let go of its answer to the last one.
    if (!WaitLevels([](uint8_t l) { return l == kBoth; }, bitDeadline)) return false;
    const bool one = (value >> i) & 1;
    // A 1 is sent by pulling line A, a 0 by pulling line B; the receiver answers on the other.
    const uint8_t mine = one ? kA : kB;
    const uint8_t answer = one ? kB : kA;
    cable_->Drive(CableEnd::Calculator, static_cast<uint8_t>(kBoth & ~mine));
    if (i == 0) bitDeadline = Deadline::In(deadline.stop, byteTimeout_);
    if (!WaitLevels([answer](uint8_t l) { return !(l & answer); }, bitDeadline)) return false;
    cable_->Drive(CableEnd::Calculator, kBoth);
    if (i < 7) {
      if (!WaitLevels([answer](uint8_t l) { return (l & answer) != 0; }, bitDeadline)) return false;
      continue;
    }
    // After the last bit the receiver lets go of its answer and may then pull a line for a
    // byte of its own. Paced as a calculator, the end sees the release only if it is still
    // there when it looks. Looking back to back it forgives what a calculator would not, and
    // so does a paced end that was kept from looking (this process did not get to run): pulling
    // our line shows that the receiver let go, and pulling its answer line again cannot be told
    // from still holding it, except that nobody holds an answer that long.
    const bool paced = lookEvery_.count() > 0;
    bool forgiving = !paced;
    const auto released = Clock::now();
    unsigned looks = 0;
    if (!WaitLevels([&](uint8_t l) {
          if ((l & answer) != 0) return true;
          // The other end lets go as soon as it sees our release: only the first looks can
          // have missed it.
          ++looks;
          forgiving = forgiving || (looks <= kLooksThatCanMiss && lateLook_);
          if (!forgiving) return false;
          if (!(l & mine)) return true;
          return (paced || looks % kLooksBeforeClock == 0) && Clock::now() - released > kAnswerHeld;
        }, bitDeadline))
      return false;
  }
  return true;
}

std::optional<uint8_t> TwoWireEnd::Receive(const Deadline& deadline) {
  uint8_t value = 0;
  Deadline bitDeadline = deadline;  // the caller's until the byte begins, then the byte time-out
  for (int i = 0; i < 8; ++i) {
    uint8_t levels = kBoth;
    if (!WaitLevels([&levels](uint8_t l) { return (levels = l) != kBoth; }, bitDeadline))
      return std::nullopt;
    if (i == 0) bitDeadline = Deadline::In(deadline.stop, byteTimeout_);
    // Line A low with line B high is a 1; line B low (also with A low) is a 0.
    const bool one = levels == kB;
    const uint8_t theirs = one ? kA : kB;
    const uint8_t answer = one ? kB : kA;
    if (one) value = static_cast<uint8_t>(value | 1 << i);
    cable_->Drive(CableEnd::Calculator, static_cast<uint8_t>(kBoth & ~answer));
    if (!WaitLevels([theirs](uint8_t l) { return (l & theirs) != 0; }, bitDeadline))
      return std::nullopt;
    cable_->Drive(CableEnd::Calculator, kBoth);
  }
  turnaround_ = true;
  return value;
}

}  // namespace calcport::sim

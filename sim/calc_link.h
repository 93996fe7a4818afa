// The calculator's end of a cable: bytes out and in, every wait bounded by a deadline and by the
// request to stop (the simulated calculator runs beside the program and must end with it).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <thread>

namespace calcport::sim {

using Clock = std::chrono::steady_clock;

struct Deadline {
  std::stop_token stop;
  Clock::time_point until = Clock::time_point::max();

  bool Passed() const { return stop.stop_requested() || Clock::now() >= until; }
  static Deadline In(std::stop_token stop, std::chrono::milliseconds ms) {
    return {std::move(stop), Clock::now() + ms};
  }
};

// The pauses of a wait at the calculator's end: looks back to back for a moment (during a
// transfer the other end answers within microseconds), then sleeps that grow to a millisecond,
// so that an idle calculator does not eat a processor. The clock and the deadline are read, and
// the processor given up (so that on a machine with few processors the other end, which must
// run for anything to change, is not kept waiting for the end of a time slice), only every so
// many looks.
class Backoff {
 public:
  // After a look that found nothing new; false once the deadline has passed.
  bool Pause(const Deadline& deadline) {
    if (!sleeping_) {
      if (++looks_ % kLooksPerCheck != 0) return true;
      std::this_thread::yield();
      if (deadline.Passed()) return false;
      const Clock::time_point now = Clock::now();
      if (looks_ == kLooksPerCheck) start_ = now;
      if (now - start_ < kActive) return true;
      sleeping_ = true;
    }
    std::this_thread::sleep_for(sleep_);
    sleep_ = std::min<std::chrono::microseconds>(sleep_ * 2, kLongestSleep);
    return !deadline.Passed();
  }
  // True once the looks back to back are over and the pauses sleep: a wait that can be woken
  // when something happens sleeps that way instead.
  bool Resting() const { return sleeping_; }

 private:
  static constexpr unsigned kLooksPerCheck = 1024;
  static constexpr auto kActive = std::chrono::milliseconds(2);
  static constexpr auto kLongestSleep = std::chrono::microseconds(1000);

  unsigned looks_ = 0;
  bool sleeping_ = false;
  Clock::time_point start_;
  std::chrono::microseconds sleep_{16};
};

class CalcLink {
 public:
  virtual ~CalcLink() = default;
  // False when the deadline passed or a stop was requested before the byte was through.
  virtual bool Send(uint8_t value, const Deadline& deadline) = 0;
  // nullopt when no byte came before the deadline. Once a byte has begun, its remaining bits
  // get the link's byte time-out rather than the caller's deadline.
  virtual std::optional<uint8_t> Receive(const Deadline& deadline) = 0;
  // Puts the calculator's side of the cable back to rest.
  virtual void Release() {}
};

}  // namespace calcport::sim

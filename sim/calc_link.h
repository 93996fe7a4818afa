// The calculator's end of a cable: bytes out and in, every wait bounded by a deadline and by the
// request to stop (the simulated calculator runs beside the program and must end with it).
#pragma once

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

// Poll while the other end is active, then back off to sleeps: during a transfer the other end
// answers within microseconds, and an idle calculator must not eat a processor. Each look gives
// up the processor, so that on a machine with few processors the other end (which must run for
// anything to change) is not kept waiting for the end of a time slice. `since` is the last time
// something happened on the cable.
class Backoff {
 public:
  explicit Backoff(Clock::time_point since = Clock::now()) : since_(since) {}
  void Pause() {
    const auto idle = Clock::now() - since_;
    if (idle < std::chrono::milliseconds(20)) std::this_thread::yield();
    else if (idle < std::chrono::milliseconds(100)) std::this_thread::sleep_for(std::chrono::microseconds(20));
    else std::this_thread::sleep_for(std::chrono::microseconds(300));
  }

 private:
  Clock::time_point since_;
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

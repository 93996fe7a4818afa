// How the link waits for the calculator. A wait looks at the port back to back while the
// calculator is answering (in the middle of a transfer it answers within microseconds), then
// sleeps: in the kernel on the device's descriptor and on the keys' where there are such, so
// that a byte or a key wakes it at once, and otherwise for a time that grows from microseconds
// to a millisecond (to 20 ms on a two-wire cable that has been quiet for a second). The key is
// asked for every millisecond of looking and after the sleeps, so that a key press is seen within
// a few milliseconds (at worst one long sleep); it is left unread for the next screen.
#pragma once

#include <chrono>
#include <cstdint>

#include "link/link.h"

namespace calcport::link {

class LinkWait {
 public:
  // What a key does to the wait: every wait ends with AbortFlag set; a two-wire wait also
  // releases both lines, so that the calculator sees the transfer end.
  enum class OnKey { Abort, ReleaseLinesAndAbort };

  // `device`: what the device behind the wait can be slept on (none for the lines of a cable).
  LinkWait(Link& link, OnKey onKey, ports::PollTarget device = {})
      : link_(&link), onKey_(onKey), device_(device) {}

  // Called after each look that found nothing new; false once a key is pending (AbortFlag set).
  bool Pause();
  // The calculator did something: the next pause looks back to back again.
  void Reset();

  // Idle looks between two readings of the clock while the wait looks back to back. The key
  // is asked for at such a reading once kSpinKeyInterval has passed since it was last asked.
  static constexpr uint32_t kLooksPerCheck = 1024;
  static constexpr auto kSpinKeyInterval = std::chrono::milliseconds(1);
  // How long a wait looks back to back before it sleeps: longer than the time a byte takes at
  // 9600 baud, so that the bytes of a packet through a UART without a descriptor are never
  // waited for asleep.
  static constexpr auto kSpin = std::chrono::microseconds(1500);
  // The sleeps of a wait that has no descriptor to sleep on grow between these. A UART read
  // through its registers holds one received byte, and the next one overwrites it a byte time
  // (1.04 ms at 9600 baud) later: its waits must look again well within that.
  static constexpr int64_t kFirstSleepUs = 16;
  static constexpr int64_t kLongestSleepUs = 1000;
  static constexpr int64_t kLongestUartSleepUs = 500;
  // A two-wire cable quiet this long is waiting for the calculator's user: the sleeps may grow
  // further, since a calculator that starts a bit holds its line until it is answered. Inside a
  // packet the calculator answers within microseconds and the sleeps stay short.
  static constexpr auto kQuietLine = std::chrono::seconds(1);
  static constexpr int64_t kLongestQuietSleepUs = 20'000;
  // A wait that sleeps on the device's descriptor wakes when the device has something. With a
  // descriptor for the keys too it needs to wake only for what the descriptors cannot tell (keys
  // held back inside the terminal library); without one, every millisecond to ask for the key.
  static constexpr int64_t kDescriptorSleepUs = 20'000;
  // The key is asked for at least this often while the wait sleeps.
  static constexpr auto kKeyInterval = std::chrono::milliseconds(16);

 private:
  using Clock = std::chrono::steady_clock;

  static int64_t LongestSleepUs(OnKey onKey) {
    return onKey == OnKey::Abort ? kLongestUartSleepUs : kLongestSleepUs;
  }
  bool KeyAborts();
  void StartSleeping(Clock::time_point now);

  Link* link_;
  OnKey onKey_;
  ports::PollTarget device_;
  bool spinStarted_ = false;
  bool sleeping_ = false;
  bool deviceWoke_ = false;  // the last sleep ended on the device's descriptor
  int emptyWakes_ = 0;       // ... and the look after it found nothing
  int emptyKeyWakes_ = 0;    // sleeps that ended on the keys' descriptor without a key
  int64_t sleepUs_ = kFirstSleepUs;
  int64_t longestSleepUs_ = LongestSleepUs(onKey_);
  Clock::time_point spinStart_;
  Clock::time_point lastKeyTest_;
};

}  // namespace calcport::link

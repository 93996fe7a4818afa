// The link's waits: back to back, then asleep.
#include "link/link_wait.h"

#include <algorithm>
#include <thread>

namespace calcport::link {

bool LinkWait::KeyAborts() {
  if (!link_->host->KeyPending()) return false;
  if (onKey_ == OnKey::ReleaseLinesAndAbort) WriteLines(*link_, 3);
  link_->AbortFlag = true;
  return true;
}

void LinkWait::Reset() {
  spinStarted_ = false;
  sleeping_ = false;
  deviceWoke_ = false;
  emptyWakes_ = 0;
  longestSleepUs_ = LongestSleepUs(onKey_);
}

void LinkWait::StartSleeping(Clock::time_point now) {
  sleeping_ = true;
  lastKeyTest_ = now;
  sleepUs_ = device_.fd < 0                       ? kFirstSleepUs
             : link_->host->KeysWakeSleep()       ? kDescriptorSleepUs
                                                  : kLongestSleepUs;
}

bool LinkWait::Pause() {
  if (!sleeping_) {
    if (device_.fd >= 0) {
      // A device with a descriptor wakes the sleep itself when it has something: no looking
      // back to back. A key already pending is not left for a whole sleep.
      if (KeyAborts()) return false;
      StartSleeping(Clock::now());
    } else {
      if (++link_->idleLooks % kLooksPerCheck != 0) return true;
      const Clock::time_point now = Clock::now();
      if (now - link_->lastSpinKeyTest >= kSpinKeyInterval) {
        link_->lastSpinKeyTest = now;
        if (KeyAborts()) return false;
      }
      if (!spinStarted_) {
        spinStarted_ = true;
        spinStart_ = now;
        return true;
      }
      // This wait has looked a while: the other end is a thread or a process on this machine,
      // or a driver, and on a machine with few processors it must get to run for anything to
      // change. (The waits inside a packet that end within microseconds never get here.)
      std::this_thread::yield();
      if (now - spinStart_ < kSpin) return true;
      StartSleeping(now);
    }
  }
  if (deviceWoke_ && ++emptyWakes_ > 2) {
    // The descriptor polls ready and yet nothing comes (a pseudo-terminal whose other side is
    // closed hangs up for good): sleep for a time instead.
    device_ = {};
    sleepUs_ = kFirstSleepUs;
  }
  ports::Woken woken;
  if (emptyKeyWakes_ > 2) {
    // The keys' descriptor polls ready and yet no key is pending (input the terminal does not
    // turn into keys, or holds back): sleep without it, and ask for the key after every sleep.
    woken = ports::SleepOn(device_, -1, std::min(sleepUs_, kLongestSleepUs));
    woken.keys = true;
  } else {
    woken = link_->host->Sleep(device_, sleepUs_);
  }
  deviceWoke_ = woken.device;
  const Clock::time_point now = Clock::now();
  if (onKey_ == OnKey::ReleaseLinesAndAbort && spinStarted_ && now - spinStart_ >= kQuietLine)
    longestSleepUs_ = kLongestQuietSleepUs;
  if (device_.fd < 0) sleepUs_ = std::min(sleepUs_ * 2, longestSleepUs_);
  if (woken.keys || now - lastKeyTest_ >= kKeyInterval) {
    lastKeyTest_ = now;
    if (KeyAborts()) return false;
    if (woken.keys && link_->host->KeysWakeSleep()) ++emptyKeyWakes_;
  }
  return true;
}

}  // namespace calcport::link

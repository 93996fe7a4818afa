// The services of the host that the link's waits use: the pending-key test, a delay, and a
// sleep that a key can end.
#pragma once

#include <cstdint>

#include "platform/ports/device_sleep.h"

namespace calcport::link {

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // True when a key is waiting; the key is not read.
  virtual bool KeyPending() = 0;
  virtual void DelayMs(int ms) = 0;

  // Sleeps until `device` polls ready, a key may have come, or `timeoutUs` passed; says which.
  // The default has no descriptor for the keys: it sleeps on the device alone and reports that
  // a key may have come, so that the wait asks after every sleep.
  virtual ports::Woken Sleep(ports::PollTarget device, int64_t timeoutUs) {
    ports::Woken woken = ports::SleepOn(device, -1, timeoutUs);
    woken.keys = true;
    return woken;
  }
  // True when a key ends Sleep at once, so that a wait on a device descriptor may sleep long.
  virtual bool KeysWakeSleep() const { return false; }
};

// The link's view of a console: anything with KeyPressed(), Delay(ms) and InputFd() (the
// descriptor its keys arrive on, -1 when none). The link layer stays below the
// terminal; whoever owns both binds them with this.
template <class Console>
class ConsoleLinkHost final : public LinkHost {
 public:
  explicit ConsoleLinkHost(Console& console) : console_(&console) {}
  bool KeyPending() override { return console_->KeyPressed(); }
  void DelayMs(int ms) override { console_->Delay(ms); }

  ports::Woken Sleep(ports::PollTarget device, int64_t timeoutUs) override {
    const int keyFd = KeyFd();
    if (keyFd < 0) return LinkHost::Sleep(device, timeoutUs);
    return ports::SleepOn(device, keyFd, timeoutUs);
  }
  bool KeysWakeSleep() const override { return KeyFd() >= 0; }

 private:
  int KeyFd() const { return console_->InputFd(); }

  Console* console_;
};

}  // namespace calcport::link

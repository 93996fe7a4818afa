// The link's host on the command line: there is no keyboard, so the "key pending" that ends a
// wait is SIGINT or SIGTERM, or a calculator that has been silent for longer than the timeout.
#pragma once

#include <chrono>
#include <optional>

#include "link/link_host.h"

namespace calcport::app {

// SIGINT and SIGTERM only set a flag from now on; the transfer in progress sees it at its next
// wait, releases the lines and unwinds as after a key press.
void CatchStopSignals();
bool StopSignalled();
// Forgets a signal already seen (a new command line run in the same process).
void ClearStopSignal();

class CommandLineHost final : public link::LinkHost {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CommandLineHost(std::optional<Clock::duration> timeout) : timeout_(timeout) {}

  bool KeyPending() override;
  void DelayMs(int ms) override;

  // The calculator was heard from: the timeout counts from now.
  void Activity() { lastActivity_ = Clock::now(); }

  bool TimedOut() const { return timedOut_; }
  bool Interrupted() const { return interrupted_; }

 private:
  std::optional<Clock::duration> timeout_;
  Clock::time_point lastActivity_ = Clock::now();
  bool timedOut_ = false;
  bool interrupted_ = false;
};

}  // namespace calcport::app

// The link's host on the command line: there is no keyboard, so the "key pending" that ends a
// wait is SIGINT or SIGTERM, or a calculator that has been silent for longer than the timeout.
#pragma once

#include <chrono>
#include <optional>

#include "link/link_host.h"
#include "platform/ports/port_io.h"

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

// The ports seen through the host: any change in what a port reads (a line the calculator pulls
// or releases, a byte arriving at the UART) is a sign of life, so a transfer that goes on
// never times out, whether or not anyone reports its progress.
class WatchedPorts final : public ports::PortIo {
 public:
  WatchedPorts(ports::PortIo& ports, CommandLineHost& host) : ports_(&ports), host_(&host) {}

  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override { ports_->Out(address, value); }

 private:
  ports::PortIo* ports_;
  CommandLineHost* host_;
  uint16_t lastAddress_ = 0;
  int lastValue_ = -1;
};

}  // namespace calcport::app

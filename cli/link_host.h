// The link's host on the command line: there is no keyboard, so the "key pending" that ends a
// wait is SIGINT or SIGTERM, or a calculator that has been silent for longer than the timeout.
#pragma once

#include <chrono>
#include <optional>

#include "link/link_host.h"
#include "platform/ports/port_io.h"

namespace calcport::cli {

// SIGINT and SIGTERM only set a flag from now on, and wake a wait asleep on the process's wake
// pipe; the transfer in progress sees the flag at once, releases the lines and unwinds as after
// a key press.
void CatchStopSignals();
bool StopSignalled();
// The signal that stopped the command (SIGINT or SIGTERM), or 0.
int StopSignal();
// Forgets a signal already seen (a new command line run in the same process).
void ClearStopSignal();

class CommandLineHost final : public link::LinkHost {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the process's wake pipe, which the stop signals write to.
  explicit CommandLineHost(std::optional<Clock::duration> timeout);

  bool KeyPending() override;
  void DelayMs(int ms) override;
  // Asleep on the device and on the wake pipe: a stop signal ends the sleep at once, so that a
  // wait on a device may sleep long.
  ports::Woken Sleep(ports::PollTarget device, int64_t timeoutUs) override;
  bool KeysWakeSleep() const override;

  // The calculator was heard from: the timeout counts from the next look at the clock, which
  // the waits make every few milliseconds. Called at every sign of life, so it only notes it.
  void Activity() { heard_ = true; }

  bool TimedOut() const { return timedOut_; }
  bool Interrupted() const { return interrupted_; }

 private:
  std::optional<Clock::duration> timeout_;
  Clock::time_point lastActivity_ = Clock::now();
  bool heard_ = true;
  bool timedOut_ = false;
  bool interrupted_ = false;
};

// The ports seen through the host: any change in what a port reads (a line the calculator pulls
// or releases, a byte arriving at the UART) and any byte the UART takes or hands over is a sign
// of life, so a transfer that goes on never times out, whether or not anyone reports its
// progress. The bulk byte path and the device's descriptor are those of the ports behind.
class WatchedPorts final : public ports::PortIo {
 public:
  WatchedPorts(ports::PortIo& ports, CommandLineHost& host) : ports_(&ports), host_(&host) {}

  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override { ports_->Out(address, value); }
  size_t SendBytes(uint16_t base, std::span<const uint8_t> bytes) override;
  size_t ReceiveBytes(uint16_t base, std::span<uint8_t> out) override;
  void DiscardOutput(uint16_t base) override { ports_->DiscardOutput(base); }
  ports::PollTarget WakeOn(uint16_t base, ports::UartWait what) override {
    return ports_->WakeOn(base, what);
  }

 private:
  size_t Moved(size_t bytes) {
    if (bytes > 0) host_->Activity();
    return bytes;
  }

  ports::PortIo* ports_;
  CommandLineHost* host_;
  uint16_t lastAddress_ = 0;
  int lastValue_ = -1;
};

}  // namespace calcport::cli

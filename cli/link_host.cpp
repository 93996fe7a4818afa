// Stop signals and the timeout of the command line's link host.
#include "cli/link_host.h"

#include <signal.h>

#include <thread>

#include "platform/os/signals.h"
#include "platform/ports/device_sleep.h"
#include "platform/terminal/wake_pipe.h"

namespace calcport::cli {
namespace {

using terminal::WakePipe;

// Written by the signal handler, so it lives outside any object: the first stop signal.
volatile sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  if (gStopSignal == 0) gStopSignal = signal;
  WakePipe::Notify();
}

}  // namespace

void CatchStopSignals() {
  WakePipe::Open();
  os::CatchSignal(SIGINT, OnStopSignal);
  os::CatchSignal(SIGTERM, OnStopSignal);
}

bool StopSignalled() { return gStopSignal != 0; }

int StopSignal() { return gStopSignal; }

void ClearStopSignal() {
  gStopSignal = 0;
  WakePipe::Drain();
}

CommandLineHost::CommandLineHost(std::optional<Clock::duration> timeout) : timeout_(timeout) {
  WakePipe::Open();
}

bool CommandLineHost::KeyPending() {
  if (StopSignalled()) {
    interrupted_ = true;
  } else if (timeout_) {
    const Clock::time_point now = Clock::now();
    if (heard_) {
      heard_ = false;
      lastActivity_ = now;
    } else if (now - lastActivity_ > *timeout_) {
      timedOut_ = true;
    }
  }
  return interrupted_ || timedOut_;
}

void CommandLineHost::DelayMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ports::Woken CommandLineHost::Sleep(ports::PollTarget device, int64_t timeoutUs) {
  const int wakeFd = WakePipe::ReadFd();
  if (wakeFd < 0) return LinkHost::Sleep(device, timeoutUs);
  return ports::SleepOn(device, wakeFd, timeoutUs);
}

bool CommandLineHost::KeysWakeSleep() const { return WakePipe::ReadFd() >= 0; }

uint8_t WatchedPorts::In(uint16_t address) {
  const uint8_t value = ports_->In(address);
  if (address != lastAddress_ || value != lastValue_) {
    // A loop waits on one address; a read elsewhere (the UART's data after its status) is part
    // of the same exchange and starts the comparison afresh.
    if (address == lastAddress_) host_->Activity();
    lastAddress_ = address;
    lastValue_ = value;
  }
  return value;
}

size_t WatchedPorts::SendBytes(uint16_t base, std::span<const uint8_t> bytes) {
  return Moved(ports_->SendBytes(base, bytes));
}

size_t WatchedPorts::ReceiveBytes(uint16_t base, std::span<uint8_t> out) {
  return Moved(ports_->ReceiveBytes(base, out));
}

}  // namespace calcport::cli

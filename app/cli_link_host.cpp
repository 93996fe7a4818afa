// Stop signals and the timeout of the command line's link host.
#include "app/cli_link_host.h"

#include <signal.h>

#include <thread>

namespace calcport::app {
namespace {

// Written by the signal handler, so it lives outside any object.
volatile sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int) { gStopSignal = 1; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() { return gStopSignal != 0; }

void ClearStopSignal() { gStopSignal = 0; }

bool CommandLineHost::KeyPending() {
  if (StopSignalled()) interrupted_ = true;
  else if (timeout_ && Clock::now() - lastActivity_ > *timeout_) timedOut_ = true;
  return interrupted_ || timedOut_;
}

void CommandLineHost::DelayMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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

}  // namespace calcport::app

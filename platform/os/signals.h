// Signal handlers set through one call.
#pragma once

namespace calcport::os {

using SignalHandler = void (*)(int);

// Has `handler` run when `signal` arrives, from now on, with no other signal blocked meanwhile
// and no flags: a system call that the signal interrupts fails with EINTR, which the wrappers
// retry, and a wait asleep in poll wakes.
void CatchSignal(int signal, SignalHandler handler);

}  // namespace calcport::os

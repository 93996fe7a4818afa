// Signal handlers through sigaction.
#include "platform/os/signals.h"

#include <signal.h>

namespace calcport::os {

void CatchSignal(int signal, SignalHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace calcport::os

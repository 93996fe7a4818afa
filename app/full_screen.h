// The full-screen program: terminal set-up, the main loop and the exit screen.
#pragma once

#include "config/port_options.h"

namespace calcport::app {

// Runs the full screen on the ports given until the user quits; returns the exit status. A
// signal that ends the program (SIGHUP, SIGTERM) gives the terminal back and ends the process.
int RunFullScreen(const config::PortOptions& ports);

}  // namespace calcport::app

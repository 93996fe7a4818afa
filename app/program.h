// The whole program: command line, terminal set-up, the main loop and the exit screen.
#pragma once

namespace calcport::app {

int RunProgram(int argc, char** argv);

}  // namespace calcport::app

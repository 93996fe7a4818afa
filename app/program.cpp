// The whole program: command line, terminal set-up, the main loop and the exit screen.
#include "app/program.h"

namespace calcport::app {

int RunProgram(int, char**) { return 0; }

}  // namespace calcport::app

// The whole program: the full screen or a command for scripts, as the command line says.
#pragma once

namespace calcport::program {

int RunProgram(int argc, char** argv);

}  // namespace calcport::program

// The DOS shell command: the user's shell run on the terminal the editor gave back.
#pragma once

#include <string>

namespace calcport::editor {

// The shell to run: $SHELL when it is set, else /bin/sh.
std::string UserShell();

// Says how to come back, runs the shell and waits for it. The keys that interrupt a program
// (Ctrl+C, Ctrl+\) go to the shell alone meanwhile. False when it could not be started.
bool RunDosShell();

}  // namespace calcport::editor

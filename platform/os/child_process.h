// Running another program on this process's terminal and waiting for it.
#pragma once

#include <string>

namespace calcport::os {

// Runs `program` (looked up in PATH when it has no "/") without arguments, with this process's
// environment and terminal, and waits for it to end. Meanwhile the keys that interrupt a
// program (Ctrl+C, Ctrl+\) reach it alone: this process ignores SIGINT and SIGQUIT, the child
// gets their default actions. False when it could not be started; its exit status is its own
// business ("exit" after a command that was not found ends with 127).
bool RunAndWait(const std::string& program);

}  // namespace calcport::os

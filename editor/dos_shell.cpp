// Running the user's shell.
#include "editor/dos_shell.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/child_process.h"

namespace calcport::editor {

std::string UserShell() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/sh";
}

bool RunDosShell() {
  std::fputs("Type exit to return to Calcport.\n", stdout);
  // The shell writes to the same terminal from its own process, so a hint still held in the stdio
  // buffer could appear too late.
  std::fflush(stdout);
  return os::RunAndWait(UserShell());
}

}  // namespace calcport::editor

// Must not compile: the full screen and the commands for scripts stand side by side.
#include "cli/commands.h"

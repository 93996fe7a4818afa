// Must not compile: the port options and the configuration sit below the command line.
#include "cli/command_line.h"

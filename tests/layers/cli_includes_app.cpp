// Must not compile: the commands for scripts do not reach into the full screen.
#include "app/main_loop.h"

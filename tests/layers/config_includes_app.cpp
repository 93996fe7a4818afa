// Must not compile: the port options and the configuration sit below the full screen.
#include "app/main_loop.h"

// Must not compile: the files need the packet layouts, not the link and the ports behind it.
#include "link/link.h"

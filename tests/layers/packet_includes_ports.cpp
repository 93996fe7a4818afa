// Must not compile: packet/ is bytes alone and links no port.
#include "platform/ports/port_io.h"

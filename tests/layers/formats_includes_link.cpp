// Compiles: formats/ links link/, so it sees its headers.
#include "link/packets.h"

// Compiles: formats/ links packet/, so it sees its headers.
#include "packet/packets.h"

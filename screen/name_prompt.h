// The prompt for the name of a TI-92 variable made from a text file.
#pragma once

#include <string>

#include "platform/terminal/console.h"

namespace calcport::screen {

// A framed window over (30,10)-(50,13), white on blue, with "Var name" and a typed line of at
// most 255 characters; then the whole screen is made the window again and cleared, light grey on
// black. Returns the line as typed: any length, no change of case.
std::string AskVariableName(terminal::Console& console);

}  // namespace calcport::screen

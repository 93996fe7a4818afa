// The prompts for a name: the TI-92 variable made from a text file, the receive's group file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/terminal/console.h"

namespace calcport::screen {

// A line typed with echo at the cursor by the console's line input (Backspace takes one byte
// back, Esc clears the line), where Esc on an empty line and Enter on an empty line cancel the
// prompt: the result is then empty. A name is never empty, so an empty result
// always means that nothing is to be sent, received or written.
std::string ReadName(terminal::Console& console, size_t maxLength = 255);

// A framed window over (30,10)-(50,13), white on blue, with "Var name" and a typed line of at
// most 255 characters; then the whole screen is made the window again and cleared, light grey on
// black. Returns the line as typed, no change of case; empty when the prompt was cancelled.
std::string AskVariableName(terminal::Console& console);

}  // namespace calcport::screen

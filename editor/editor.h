// The windowed text editor for the texts that become calculator text variables.
#pragma once

#include "platform/terminal/console.h"

namespace calcport::editor {

// Runs the editor until the user leaves it; the screen is the 80x25 text screen again afterwards.
void RunEditor(terminal::Console& console);

}  // namespace calcport::editor

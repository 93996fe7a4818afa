// The main screen with its six function-key commands, and the exit screen.
#pragma once

#include <string>
#include <vector>

#include "config/version.h"
#include "platform/terminal/text_screen.h"

namespace calcport::app {

using config::kProgramName;
using config::kVersionLine;

// Clears the whole screen white on black and draws the title and the function-key box.
void DrawMainScreen(terminal::TextScreen& screen);

// Rows 23 and 24, which the main screen leaves empty (and which a terminal of 24 rows still
// shows): the link in use, in words, and the directory that files go to. The cursor stays.
void DrawStateRows(terminal::TextScreen& screen, const std::string& link,
                   const std::string& directory);

// The current directory, or why it cannot be had (it may have been removed).
std::string ShownDirectory();

// Clears the screen light grey on black and writes the program's name and version; returns the
// two lines so that they can be printed again on the terminal once it has been given back.
std::vector<std::string> DrawExitScreen(terminal::TextScreen& screen);

}  // namespace calcport::app

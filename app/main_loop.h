// Start-up and the main loop: the main screen, the command table and the commands' order.
#pragma once

#include <cstdint>

#include "app/app_state.h"

namespace calcport::app {

// Loads the configuration and records the start directory. A damaged "link.cfg" is reported in
// the failed-file-operation window and the defaults are used.
void Startup(AppState& state);

// Waits for a key, then reads every pending byte: the last one is the command.
uint8_t ReadCommandKey(terminal::Console& console);

// True when the byte ends the program (F10 or Esc).
bool IsQuitKey(uint8_t key);

// Runs the command of one key byte; bytes that are no command do nothing.
void RunCommand(AppState& state, uint8_t key);

// Draws the main screen and runs commands until the user quits.
void RunMainLoop(AppState& state);

// The commands behind the keys.
void RunSendLoop(AppState& state);
void RunReceive(AppState& state);
void RunConvertLoop(AppState& state);

}  // namespace calcport::app

// The Option menu: change directory, choose the port, save the configuration.
#pragma once

#include <cstdint>

#include "app/app_state.h"

namespace calcport::app {

inline constexpr uint8_t kOptionMenu = 5;

// Runs the menu until the user leaves it.
void OptionMenu(AppState& state, uint8_t menuNumber);

// Carries out the selected item (0 leaves the menu); true when the menu is to end.
bool RunOptionAction(AppState& state, int16_t selected, uint8_t menuNumber);

}  // namespace calcport::app

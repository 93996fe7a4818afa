// A framed notice that waits for a key.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/terminal/console.h"

namespace calcport::screen {

// Shows the lines in a framed white-on-blue window, waits for a key, drops the keys typed
// ahead and gives the whole screen back as the current window.
void ShowNotice(terminal::Console& console, std::initializer_list<std::string_view> lines);

}  // namespace calcport::screen

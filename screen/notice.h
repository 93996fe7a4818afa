// A framed notice that waits for a key, and a framed box of lines that does not.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/console.h"

namespace calcport::screen {

// Shows the lines in a framed white-on-blue window, waits for a key, drops the keys typed
// ahead and gives the whole screen back as the current window. The key that closes the notice
// goes nowhere else.
void ShowNotice(terminal::Console& console, std::initializer_list<std::string_view> lines);
void ShowNotice(terminal::Console& console, std::span<const std::string> lines);

// The same window, from row `top` down, without the key hint and without waiting: for lines
// that another window beside it waits on. The whole screen is the current window afterwards.
void DrawNoticeBox(terminal::Console& console, std::span<const std::string> lines, int top);

// The widest line a notice shows.
inline constexpr size_t kNoticeWidth = 56;

}  // namespace calcport::screen

// Where the file code writes its progress lines and name echoes: the caller's text window.
#pragma once

#include <functional>
#include <string_view>

namespace calcport::formats {

// Receives one line of text; the caller writes it to the screen and ends the line.
using LineSink = std::function<void(std::string_view line)>;

}  // namespace calcport::formats

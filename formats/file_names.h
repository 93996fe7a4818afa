// The file name under which a received variable is stored, and the way back to the variable name.
//
// A variable name is a byte string in the calculator's character codes; a file name must stay in
// the current directory and must not make the creation fail. The mapping:
//   - every byte that is "/", "%", a control character (0x00-0x1F, 0x7F) or not ASCII (0x80 and
//     above) becomes "%" and two upper-case hex digits ("/" is "%2F", "%" is "%25");
//   - the names "", "." and ".." become "%", "%." and "%..";
//   - every other name is used unchanged, letter case and length included.
// Outside those three forms a "%" of the result is always followed by two hex digits, so the
// mapping can be undone. A result that would be longer than kMaxVariableFileName (room for a
// four-character extension in a 255-byte file name) is cut at an escape boundary and ended with
// "%~" and 16 hex digits of a hash of the whole name: such a file name is not reversible, but
// it is still one file per name and its creation does not fail for length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calcport::formats {

inline constexpr size_t kMaxVariableFileName = 251;

// The file name for a variable name, without extension.
std::string FileNameForVariable(std::string_view variableName);

// The variable name that FileNameForVariable turned into `fileName`; nothing when the file name
// is not one of its results or was shortened.
std::optional<std::string> VariableForFileName(std::string_view fileName);

}  // namespace calcport::formats

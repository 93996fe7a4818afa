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
//
// Variables of one transfer whose file names come out the same are told apart by a repeat
// suffix: "~2", "~3", ... after the file name. Those of "", "." and ".." ("%~2", "%.~2",
// "%..~2") are no other name's file name, and map back to the name they repeat; any other
// repeat is itself the file name of a name ending in "~2", and maps back to that.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calcport::formats {

inline constexpr size_t kMaxVariableFileName = 251;

// The file name for a variable name, without extension.
std::string FileNameForVariable(std::string_view variableName);

// The variable name that FileNameForVariable turned into `fileName`, or that a repeat of "",
// "." or ".." stands for; nothing when the file name is not one of those or was shortened.
std::optional<std::string> VariableForFileName(std::string_view fileName);

// The file name of the `copy`-th variable (2 and up) of one transfer whose file name is
// `fileName`, a result of FileNameForVariable: the repeat suffix after it, the file name cut
// (before an escape, never inside one) where the whole and an extension of `extensionLength`
// bytes would pass 255 bytes.
std::string RepeatedFileName(std::string_view fileName, int copy, size_t extensionLength);

}  // namespace calcport::formats

// Variable names taken out of received variable headers, and the file extensions of TI-85
// variables by type code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/line_sink.h"
#include "packet/packets.h"

namespace calcport::formats {

// The variable name in a received variable-header packet (offset 0 is the machine id), for
// MID_TI82, MID_TI85 and MID_TI92; empty for any other id. The bytes are the calculator's
// character codes, unchanged.
//   TI-82: the 8-byte name field at 7. The first byte is always taken, even a zero; then bytes
//          up to the first zero, at most 8 in all. Each time a character has been added, the name
//          so far goes to `echo` as a line (the receive window shows A, AB, ... for AB).
//   TI-85: n at 7, the name at 8.
//   TI-92: n at 9, the name at 10 with its folder: only the part after the last backslash.
// The packet must hold the name field that its header says.
std::string VariableNameFromHeader(uint8_t machineId, std::span<const uint8_t> header,
                                   const LineSink& echo = {});

// The variable header of a received CMD_VAR packet (offset 0 is the machine id) by
// packet::ParseVarHeader; throws std::invalid_argument when the packet is shorter than its layout.
packet::VarHeader ParsePacketVarHeader(uint8_t machineId, std::span<const uint8_t> packet);

// "NAME" as the screens show it: the calculator's bytes as they are, each drawn as its CP437
// glyph (a line of text for a terminal that is not the screen model escapes them itself).
std::string ShownName(std::string_view name);

// The file extension of a TI-85 variable by its type code: ".85N" and the rest, four characters.
// A code that no extension belongs to (20 to 24, 30 and above) sets `abortFlag` and gives "".
std::string Ti85Extension(uint8_t typeCode, bool& abortFlag);

}  // namespace calcport::formats

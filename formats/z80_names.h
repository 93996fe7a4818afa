// The names of the TI-82, TI-83 and TI-83 Plus as their users know them. These calculators name
// their built-in variables by tokens: the lists L1..L6 are 5D 00..5D 05 (a list of the user's
// own is 5D and its name), the matrices [A]..[J] 5C 00..5C 09, the functions Y1..Y9, Y0 5E 10..5E
// 19, the strings Str1..Str9, Str0 AA 00..AA 09, the pictures Pic1..Pic9, Pic0 60 00..60 09 and
// the graph databases GDB1..GDB9, GDB0 61 00..61 09; the real or complex variable theta is 5B.
// A file name spells the token ("L1.8xl"); formats/file_names then makes the spelling safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "packet/models.h"

namespace calcport::formats {

// The spelling of a variable name (the calculator's bytes, without the padding of its name
// field) of the type on the model. A token of the type's kind is spelled ("Str1"); a list of the
// user's own is its name behind the token ("ABC"), or, where that name would read as a built-in
// list or begins with the token's own character, its bytes as they are ("]L1"). Every other
// name, and every name of the other models, is its bytes.
std::string SpelledName(const packet::ModelInfo& model, uint8_t type, std::string_view name);

// The calculator's bytes for a spelling of SpelledName for the same model and type: the way
// back from a file name to a variable.
std::string TokenizedName(const packet::ModelInfo& model, uint8_t type, std::string_view spelled);

}  // namespace calcport::formats

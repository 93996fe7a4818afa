// The variable files of the TI-82, TI-83, TI-83 Plus/TI-84 Plus and TI-86, single and group
// alike, read one variable at a time and built whole.
//
//   0     8   signature: "**TI82**", "**TI83**", "**TI83F*" or "**TI86**"
//   8     3   1A 0A 00
//   11    42  comment
//   53    2   data length D
//   55    D   data section: the entries, one after another
//   55+D  2   checksum: the sum of the D bytes, modulo 65536
//
// Entry (L = the variable's data length; all numbers little-endian):
//   TI-82, TI-83:     11 (2), L (2), type, name (8, zero-padded), L (2), data (L)
//   TI-83 Plus:       13 (2), L (2), type, name (8), version, flag (0x80: archived), L (2), data
//   TI-86:            12 (2), L (2), type, n, name (8, space-padded), L (2), data
// The first number counts the entry header from L to the name (or the flag). The data are the
// bytes of the variable's data packet, exactly as the calculator sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/damaged_file.h"
#include "packet/models.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

inline constexpr size_t kZ80HeaderLength = 55;  // signature, comment and D
// D is a 16-bit field.
inline constexpr size_t kZ80MaxDataSection = 65535;

// One variable of a Z80 file.
struct Z80Variable {
  uint8_t type = 0;
  std::string name;  // the calculator's codes: 1 to 8 bytes, without the padding of the field
  std::vector<uint8_t> data;
  uint8_t version = 0;    // TI-83 Plus
  bool archived = false;  // TI-83 Plus
  bool operator==(const Z80Variable&) const = default;
};

// Walks the entries of a Z80 file of one model. It checks what a calculator or another program
// would trip over: the model's signature, each entry's header length and repeated L, that no
// entry runs past the data section, that every name has a byte other than padding, and, once
// the last entry has been read, the checksum. A backup or a flash object is refused with
// NotAVariable as soon as its type code is read. Whatever follows the checksum is ignored.
class Z80FileReader {
 public:
  // The file is open for reading at its start; `model` has the Z80 file layout and is not the
  // TI-85, whose files have a reader of their own.
  Z80FileReader(files::ByteFile& file, const packet::ModelInfo& model)
      : file_(&file), model_(&model) {}

  // The next variable, or nothing once the data section and its checksum have been read.
  std::optional<Z80Variable> Next();

 private:
  void ReadHeader();
  os::FileError Damaged(const std::string& what) const;

  files::ByteFile* file_;
  const packet::ModelInfo* model_;
  bool started_ = false;
  bool done_ = false;
  size_t left_ = 0;    // bytes of the data section not yet read
  uint16_t sum_ = 0;   // of the data section read so far
  size_t entries_ = 0;
};

// The bytes of a file of the model holding the variables in order (one for a single-variable
// file); nothing when a name is empty, longer than 8 bytes or, in a name field, zeros alone, or
// the entries do not fit D.
std::optional<std::vector<uint8_t>> Z80FileBytes(const packet::ModelInfo& model,
                                                 std::span<const Z80Variable> variables);

}  // namespace calcport::formats

// The variable files of the 68k calculators (TI-89, TI-92, TI-92 Plus, Voyage 200), single and
// group alike: read one variable at a time, and built whole.
//
//   0     8   signature: "**TI89**", "**TI92**" or "**TI92P*" (TI-92 Plus and Voyage 200)
//   8     2   01 00
//   10    8   default folder (zero-filled): the folder of the entries before the first folder entry
//   18    40  comment
//   58    2   entry count N (LE)
//   60    16N entries
//   60+16N 4  file size (LE), then A5 5A
// Entry: data offset (32 bits LE), name (8 bytes, zero-filled), type code (0x1F: a folder, which
//   carries no variable but names the folder of the entries behind it; its last two bytes count
//   them), attribute, 2 bytes.
// Data block at that offset: 4 zero bytes, size s (16 bits BE), s content bytes, checksum (16 bits
//   LE: the sum of the two size bytes and the contents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/damaged_file.h"
#include "formats/ti92_file.h"
#include "packet/models.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

// Entries in table order, folders left out, each variable with the folder that holds it. Each
// entry and data block is found at its absolute position, so they may lie in any order in the
// file; data offsets use all 32 bits. A file that ends before a field the reader needs fails
// with FileError, and so does a damaged one: a signature not the model's, an entry without a
// name, a data block whose checksum does not match, more than kMaxFileVariables variables or
// more than kMaxFileVariableData bytes of them. The TI-92's files are read without a look at
// their signature, as they always were.
class Ti68kFileReader : public Ti92Reader {
 public:
  // The file is open for reading at any position; `model` has the 68k file layout.
  Ti68kFileReader(files::ByteFile& file, const packet::ModelInfo& model)
      : file_(&file), model_(&model) {}
  // A TI-92 file.
  explicit Ti68kFileReader(files::ByteFile& file)
      : Ti68kFileReader(file, packet::InfoOf(packet::Model::kTi92)) {}

  std::optional<Ti92Variable> Next() override;

 private:
  void ReadHeader();

  files::ByteFile* file_;
  const packet::ModelInfo* model_;
  bool started_ = false;
  uint32_t count_ = 0;
  uint32_t next_ = 0;  // index of the next entry
  std::string folder_;  // of the next entry
  DataBudget budget_;
};

// The folder of the variables that name none.
inline constexpr std::string_view kDefaultFolder = "main";

// The bytes of a file of the model holding the variables in order. A single-variable file has
// the variable's folder in its header and one entry; a group file names each folder in an entry
// of its own in front of its variables, wherever the folder changes; a variable of no folder is
// in the default one. Nothing when a name is empty or zeros alone, a name or folder longer than
// 8 bytes, or contents longer than 65535 bytes.
std::optional<std::vector<uint8_t>> Ti68kFileBytes(const packet::ModelInfo& model,
                                                   std::span<const Ti92Variable> variables,
                                                   bool group);

}  // namespace calcport::formats

// One judge of a calculator file: what it holds, or why it cannot go to a calculator. Send,
// Convert and info all ask it, so that they take and refuse the same files for the same reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_kinds.h"
#include "packet/models.h"
#include "packet/packets.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

// One variable as the file holds it.
struct JudgedVariable {
  std::string folder;  // 68k models only; empty when the file names none
  std::string name;    // the calculator's character codes
  uint8_t type = 0;
  uint32_t size = 0;  // of the data, without a TI-92's own 2-byte size field
};

// A file that can go to a calculator: at least one variable, at most kMaxFileVariables.
struct FileVerdict {
  FileKind kind = FileKind::kNone;
  packet::MachineId machineId = 0;  // of the model the file is for
  const packet::ModelInfo* model = nullptr;  // that model; nullptr for a stream of no known one
  std::vector<JudgedVariable> variables;
};

// Reads the whole file, open for reading at any position, as the sender of its kind would, and
// checks it as the calculator would check what it receives. A text file is judged as the text
// variable `textName`. Fails with FileError, its reason the same for every caller, when the file
// cannot be read or is damaged (cut short, a checksum that does not match, more variables or
// data than a calculator holds); with its RefusedFile when it holds no variable or one too large
// for the link's packets. The file is left at no particular position.
FileVerdict JudgeFile(files::ByteFile& file, FileKind kind, std::string_view textName);

}  // namespace calcport::formats

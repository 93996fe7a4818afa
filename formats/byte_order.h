// Little- and big-endian fields read from and written to files, over the buffer helpers of
// link/byte_order.h.
#pragma once

#include <cstdint>

#include "link/byte_order.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

using link::AddToSum;
using link::AppendLe16;
using link::Be16At;
using link::Le16At;
using link::Le32At;

inline uint16_t ReadLe16(files::ByteFile& file) {
  uint8_t bytes[2];
  file.Read(bytes);
  return Le16At(bytes, 0);
}

inline uint16_t ReadBe16(files::ByteFile& file) {
  uint8_t bytes[2];
  file.Read(bytes);
  return Be16At(bytes, 0);
}

inline void WriteLe16(files::ByteFile& file, uint16_t value) {
  uint8_t bytes[2];
  link::PutLe16(bytes, 0, value);
  file.Write(bytes);
}

}  // namespace calcport::formats

// Little- and big-endian fields read from files and put into byte buffers, and byte sums.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/files/byte_file.h"

namespace calcport::formats {

inline uint16_t ReadLe16(files::ByteFile& file) {
  const uint8_t low = file.ReadByte();
  return static_cast<uint16_t>(low | file.ReadByte() << 8);
}

inline uint16_t ReadBe16(files::ByteFile& file) {
  const uint8_t high = file.ReadByte();
  return static_cast<uint16_t>(high << 8 | file.ReadByte());
}

inline uint16_t Le16At(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendBe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

inline void WriteLe16(files::ByteFile& file, uint16_t value) {
  file.WriteByte(static_cast<uint8_t>(value & 0xFF));
  file.WriteByte(static_cast<uint8_t>(value >> 8));
}

// The calculators' checksum: the sum of the bytes, modulo 65536.
inline uint16_t AddToSum(uint16_t sum, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

}  // namespace calcport::formats

// Little- and big-endian fields in byte buffers and streams, and the calculators' checksum: the
// one set that packets, files and the receive all use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace calcport::packet {

inline uint16_t Le16At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline uint16_t Be16At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

inline uint32_t Le32At(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{Le16At(bytes, at)} | uint32_t{Le16At(bytes, at + 2)} << 16;
}

inline void PutLe16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutBe16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

inline void PutLe32(std::span<uint8_t> out, size_t at, uint32_t value) {
  PutLe16(out, at, static_cast<uint16_t>(value & 0xFFFF));
  PutLe16(out, at + 2, static_cast<uint16_t>(value >> 16));
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The calculators' checksum, kept as a running sum: the bytes added modulo 65536.
inline uint16_t AddToSum(uint16_t sum, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

inline uint16_t Checksum(std::span<const uint8_t> bytes) { return AddToSum(0, bytes); }

// The same fields read from and written to a stream of bytes: anything with Read and Write of a
// span that throw when the bytes are not there (a file, for one).
template <typename Source>
uint16_t ReadLe16(Source& in) {
  uint8_t bytes[2];
  in.Read(bytes);
  return Le16At(bytes, 0);
}

template <typename Source>
uint16_t ReadBe16(Source& in) {
  uint8_t bytes[2];
  in.Read(bytes);
  return Be16At(bytes, 0);
}

template <typename Sink>
void WriteLe16(Sink& out, uint16_t value) {
  uint8_t bytes[2];
  PutLe16(bytes, 0, value);
  out.Write(std::span<const uint8_t>(bytes));
}

}  // namespace calcport::packet

// A PC text file turned into one TI-92 text variable.
//
// Contents: cursor position c + 1 (16 bits, big-endian), 0x20 (the mark that opens the first
// line), the c encoded text bytes, 0x00, 0xE0. Encoding of the file's bytes:
//   - a carriage return is a line end, 0x0D 0x20 (the second byte opens the next line); the byte
//     after it, the line feed of the pair, is dropped, unless it is a backslash, which then starts
//     an escape as usual;
//   - a line feed on its own (a Linux line end) is a line end too, 0x0D 0x20;
//   - a backslash, any bytes and the next backslash give one byte: v = v * 10 + code - 48 for
//     each byte between them, modulo 256, so "\65\" is 'A' and "\\" is 0x00; a backslash with no
//     other backslash behind it is kept as a plain byte;
//   - every other byte is copied as it is.
// An empty file gives an empty text; a carriage return as the last byte is a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/ti92_file.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

inline constexpr uint8_t kTi92TextType = 0x0B;
// The text with its 5 bytes around it must fit kTi92MaxContents.
inline constexpr size_t kMaxEncodedText = 32747;

// Encodes the whole file (read from its start) into a text variable of that name. A longer text
// than kMaxEncodedText is encoded all the same; the callers refuse it by its size.
Ti92Variable EncodeTextFile(files::ByteFile& file, std::string name);

}  // namespace calcport::formats

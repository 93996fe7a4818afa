// The fuzz input as a real file opened for byte-wise reading, without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/byte_file.h"

namespace calcport::fuzz {

// Puts the bytes into an in-memory file (one memfd per process, rewritten for every input) and
// opens it for reading at its start.
files::ByteFile OpenInput(const uint8_t* data, size_t size);

}  // namespace calcport::fuzz

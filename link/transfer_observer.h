// What a transfer tells whoever shows it: each variable as it starts and ends, the bytes of the
// block on the link as they go, refusals, files stored and faults met. Every call has a default
// that does nothing, so a transfer without a watcher pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace calcport::link {

struct VariableInfo {
  // As the calculator has it (its own character codes; TI-92: folder\name), but the token names
  // of the TI-82/83/86 family as users spell them (L1, Str1, [A]).
  std::string name;
  uint8_t typeCode = 0;
  uint32_t size = 0;      // bytes of variable data
};

class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  virtual void VariableStarted(const VariableInfo&) {}
  // Bytes of the block being moved on the link: `done` of `total`.
  virtual void BlockProgress(size_t /*done*/, size_t /*total*/) {}
  virtual void VariableDone() {}
  // The calculator (or the program, for a variable it cannot store) refused the variable.
  virtual void VariableRefused(uint8_t /*code*/) {}
  // A file written by a receive or a convert, by its name in the directory.
  virtual void FileStored(const std::string& /*fileName*/) {}
  // A file that stood at the name of one the transfer wrote was kept under `keptAs`.
  virtual void EarlierKept(const std::string& /*fileName*/, const std::string& /*keptAs*/) {}
  // A fault that was met and handled (a packet sent again, a name made distinct), in words.
  virtual void Fault(const std::string& /*what*/) {}
};

// The observer of a link nobody watches.
inline TransferObserver& NoObserver() {
  static TransferObserver none;
  return none;
}

}  // namespace calcport::link

// The two-wire link cable as shared memory: the virtual cable file that joins Calcport to a
// calculator simulator in another process, and an in-memory cable for one process.
//
// File layout (other programs rely on it): a regular file of exactly 2 bytes, mapped shared by
// both ends, created with both bytes 3 by whichever end comes first. Byte 0 is the PC end's drive,
// byte 1 the calculator end's; in each, bit 0 = line A released, bit 1 = line B released. A line
// is high when both ends release it (the AND of the two bytes). The PC end reads the levels
// crossed (bit 0 = line B, bit 1 = line A), the calculator end uncrossed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace calcport::ports {

enum class CableEnd : uint8_t { Pc = 0, Calculator = 1 };

class TwoWireCable {
 public:
  virtual ~TwoWireCable() = default;

  // What `end` drives: bit 0 line A, bit 1 line B; 1 = released. Bits above bit 1 are dropped.
  void Drive(CableEnd end, uint8_t released) {
    Byte(static_cast<int>(end)).store(static_cast<uint8_t>(released & 3), std::memory_order_release);
  }
  uint8_t Driven(CableEnd end) const { return Byte(static_cast<int>(end)).load(std::memory_order_acquire); }
  // Line levels, bit 0 line A, bit 1 line B.
  uint8_t Levels() const { return static_cast<uint8_t>(Driven(CableEnd::Pc) & Driven(CableEnd::Calculator) & 3); }
  // The PC end's look at the lines from the link's polling loops: a plain read of the shared
  // bytes. The far end is a thread or a process on this machine; the link's waits give up the
  // processor every so often, so that it runs when processors are few.
  uint8_t PcLook() const { return Read(CableEnd::Pc); }
  // The levels as `end` reads them: crossed at the PC end, uncrossed at the calculator end.
  uint8_t Read(CableEnd end) const {
    const uint8_t levels = Levels();
    if (end == CableEnd::Calculator) return levels;
    return static_cast<uint8_t>((levels & 1) << 1 | (levels & 2) >> 1);
  }

 protected:
  explicit TwoWireCable(uint8_t* bytes) : bytes_(bytes) {}

 private:
  std::atomic_ref<uint8_t> Byte(int i) const { return std::atomic_ref<uint8_t>(bytes_[i]); }

  uint8_t* bytes_;
};

// The two bytes of an in-process cable, a base of its own so that they exist (both 3) before
// the cable that points at them is built.
struct MemoryCableBytes {
  alignas(2) std::array<uint8_t, 2> storage_{3, 3};
};

// Both ends in one process.
class MemoryCable : private MemoryCableBytes, public TwoWireCable {
 public:
  MemoryCable() : TwoWireCable(storage_.data()) {}
};

// The virtual cable file. Open creates it atomically (both bytes 3) when it does not exist and
// maps it; a path that is not a 2-byte regular file is refused, so that no other file is written.
// Failures throw DeviceError naming the path.
class WireCableFile : public TwoWireCable {
 public:
  static std::unique_ptr<WireCableFile> Open(const std::string& path);
  ~WireCableFile() override;
  WireCableFile(const WireCableFile&) = delete;
  WireCableFile& operator=(const WireCableFile&) = delete;

 private:
  explicit WireCableFile(uint8_t* mapping) : TwoWireCable(mapping), mapping_(mapping) {}
  uint8_t* mapping_;
};

}  // namespace calcport::ports

// Byte access to the PC's I/O addresses, as the link code sees the serial and parallel ports,
// with the bulk byte path of a UART and what a wait for one can sleep on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace calcport::ports {

// What a wait for a UART waits for: a received byte, room to hand over more bytes, or the
// transmitter having sent everything it was given.
enum class UartWait : uint8_t { DataReady, Room, Drained };

// A descriptor that polls ready (for reading, or for writing) when a device may have news;
// fd -1 when the device has none and a wait for it can only sleep for a time.
struct PollTarget {
  int fd = -1;
  bool forWriting = false;
};

// A status register read straight from its device, for the two-wire waits that read it over
// and over: Look gives what In at its address gives, without the routing in between.
class StatusInputs {
 public:
  virtual uint8_t Look() = 0;

 protected:
  ~StatusInputs() = default;
};

// Between two looks of a loop that polls a port: tells the processor that it is spinning, so
// that its reads do not crowd the memory the other end of a cable is writing to, and the change
// is seen without the pipeline being thrown away.
inline void PollPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In(uint16_t address) = 0;
  virtual void Out(uint16_t address, uint8_t value) = 0;

  // The bytes of the UART at `base` in bulk, for devices that carry whole bytes. SendBytes hands
  // over as many of `bytes` as the transmitter takes now, without waiting, and says how many;
  // ReceiveBytes takes as many received bytes as are there now, at most out.size(). The
  // defaults go through the registers: one byte each time the line status register shows the
  // transmitter empty, or data ready.
  virtual size_t SendBytes(uint16_t base, std::span<const uint8_t> bytes);
  virtual size_t ReceiveBytes(uint16_t base, std::span<uint8_t> out);
  // Drops bytes handed over that have not reached the line yet.
  virtual void DiscardOutput(uint16_t /*base*/) {}
  // What a wait of this kind for the UART at `base` can sleep on.
  virtual PollTarget WakeOn(uint16_t /*base*/, UartWait) { return {}; }
  // The status register at `address` read straight, where the ports allow it; nullptr where
  // each look must go through In. Valid until a device is attached in its place.
  virtual StatusInputs* DirectStatus(uint16_t /*address*/) { return nullptr; }
};

}  // namespace calcport::ports

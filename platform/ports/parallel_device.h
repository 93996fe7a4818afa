// The parallel port through the kernel's ppdev driver: data register writes and status register
// reads, the port claimed exclusively in compatibility mode.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/posix.h"
#include "platform/ports/io_bus.h"

namespace calcport::ports {

// Offsets: +0 data, +1 status.
class ParallelDevice : public RegisterDevice {
 public:
  // Opened, locked and claimed when a register is first touched; failures throw DeviceError,
  // one that IsInUse when another program has the port.
  explicit ParallelDevice(std::string path) : path_(std::move(path)) {}
  ~ParallelDevice() override;
  ParallelDevice(const ParallelDevice&) = delete;
  ParallelDevice& operator=(const ParallelDevice&) = delete;

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  void Open();
  void Close();
  [[noreturn]] void Fail(const std::string& what, int error);

  std::string path_;
  os::UniqueFd fd_;
  bool claimed_ = false;
  uint8_t data_ = 0;
};

}  // namespace calcport::ports

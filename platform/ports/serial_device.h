// A serial port (a tty device: a PC UART, a USB serial adapter, a pseudo-terminal) behind the
// 8250 registers: termios for speed and framing, the modem-line ioctls for DTR/RTS and CTS/DSR,
// read and write for the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/posix.h"
#include "platform/ports/port_uart.h"

namespace calcport::ports {

class SerialDevice : public UartRegisters {
 public:
  // Nothing is opened here: the device is opened when a register is first touched, and again
  // after a failure; while open it is locked and exclusive. Failures close it and throw
  // DeviceError naming the path: a device that cannot be opened, one that another program
  // holds (IsInUse), and one that fails in use: a hang-up, or any error but EAGAIN and EINTR
  // (ENOTTY and EINVAL from the modem-line calls only mean a device without modem lines).
  explicit SerialDevice(std::string path) : path_(std::move(path)) {}
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;
  // Whole runs of bytes in one write or read of the device.
  size_t SendBytes(std::span<const uint8_t> bytes) override;
  size_t ReceiveBytes(std::span<uint8_t> out) override;
  void DiscardOutput() override;
  // The device itself for received bytes and room to write; the modem lines and the draining of
  // the output have nothing to poll.
  PollTarget WakeOn(UartWait what) override;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_.IsOpen(); }
  // False on devices without modem lines (pseudo-terminals); known once the lines were used.
  bool HasModemLines() const { return !noModemLines_; }

 protected:
  void ApplyLineSettings(uint32_t baud, uint8_t lcr) override;
  void SetModemLines(bool dtr, bool rts) override;
  uint8_t ModemInputs() override;
  void Transmit(uint8_t value) override;
  bool TransmitterEmpty() override;
  bool DataReady() override;
  uint8_t ReceiveData() override;

 private:
  void Open();
  void Close();
  [[noreturn]] void Fail(const std::string& what, int error);
  [[noreturn]] void HungUp();
  // Reads what has arrived (0 bytes when nothing has); a hang-up or an error throws.
  size_t ReadDevice(std::span<uint8_t> out);
  bool FlushPending();

  std::string path_;
  os::UniqueFd fd_;
  bool noModemLines_ = false;
  std::optional<int> modemBits_;
  std::optional<uint8_t> pending_;  // a byte the tty would not take yet: the THR is full
  // Bytes were written since the output queue was last seen empty. Until then nothing needs
  // asking the driver, so the line status of a receive costs no ioctl.
  bool mayBeQueued_ = false;
  std::array<uint8_t, 256> rx_{};
  size_t rxHead_ = 0;
  size_t rxTail_ = 0;
};

}  // namespace calcport::ports

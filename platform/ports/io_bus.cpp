// Routing of I/O addresses to the attached port devices.
#include "platform/ports/io_bus.h"

#include <algorithm>

namespace calcport::ports {
namespace {

// A device's registers at addresses 0 .. 7, for the register path of its bulk bytes.
class DeviceRegisters : public PortIo {
 public:
  explicit DeviceRegisters(RegisterDevice& device) : device_(&device) {}
  uint8_t In(uint16_t address) override { return device_->Read(address); }
  void Out(uint16_t address, uint8_t value) override { device_->Write(address, value); }

 private:
  RegisterDevice* device_;
};

}  // namespace

size_t RegisterDevice::SendBytes(std::span<const uint8_t> bytes) {
  return DeviceRegisters(*this).SendBytes(0, bytes);
}

size_t RegisterDevice::ReceiveBytes(std::span<uint8_t> out) {
  return DeviceRegisters(*this).ReceiveBytes(0, out);
}

void IoBus::Attach(uint16_t base, uint16_t count, std::unique_ptr<RegisterDevice> device) {
  std::erase_if(windows_, [&](const Window& w) { return w.base == base; });
  windows_.push_back({base, count, std::move(device)});
}

void IoBus::ShareCom(int index, int sameAs) {
  const uint16_t base = kComPortBase[index];
  Window* shared = Find(kComPortBase[sameAs]);
  if (!shared || index == sameAs) return;
  std::shared_ptr<RegisterDevice> device = shared->device;
  std::erase_if(windows_, [&](const Window& w) { return w.base == base; });
  windows_.push_back({base, kComPortRegisters, std::move(device)});
}

IoBus::Window* IoBus::Find(uint16_t address) {
  for (Window& w : windows_)
    if (address >= w.base && address - w.base < w.count) return &w;
  return nullptr;
}

uint8_t IoBus::In(uint16_t address) {
  Window* w = Find(address);
  return w ? w->device->Read(static_cast<uint16_t>(address - w->base)) : 0xFF;
}

void IoBus::Out(uint16_t address, uint8_t value) {
  if (Window* w = Find(address)) w->device->Write(static_cast<uint16_t>(address - w->base), value);
}

// The bulk calls go to the device whose window starts at `base`; an address where no UART
// starts gets the register path, which reads what the bus gives there.
size_t IoBus::SendBytes(uint16_t base, std::span<const uint8_t> bytes) {
  Window* w = Find(base);
  return w && w->base == base ? w->device->SendBytes(bytes) : PortIo::SendBytes(base, bytes);
}

size_t IoBus::ReceiveBytes(uint16_t base, std::span<uint8_t> out) {
  Window* w = Find(base);
  return w && w->base == base ? w->device->ReceiveBytes(out) : PortIo::ReceiveBytes(base, out);
}

void IoBus::DiscardOutput(uint16_t base) {
  Window* w = Find(base);
  if (w && w->base == base) w->device->DiscardOutput();
}

PollTarget IoBus::WakeOn(uint16_t base, UartWait what) {
  Window* w = Find(base);
  return w && w->base == base ? w->device->WakeOn(what) : PollTarget{};
}

StatusInputs* IoBus::DirectStatus(uint16_t address) {
  Window* w = Find(address);
  return w ? w->device->DirectStatus(static_cast<uint16_t>(address - w->base)) : nullptr;
}

}  // namespace calcport::ports

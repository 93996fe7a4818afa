// Routing of I/O addresses to the attached port devices.
#include "platform/ports/io_bus.h"

#include <algorithm>

namespace calcport::ports {

void IoBus::Attach(uint16_t base, uint16_t count, std::unique_ptr<RegisterDevice> device) {
  std::erase_if(windows_, [&](const Window& w) { return w.base == base; });
  windows_.push_back({base, count, std::move(device)});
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

}  // namespace calcport::ports

// Fuzzes the variable-header layouts of the three models: ParseVarHeader and the readers built on
// it never read past the packet, and a name is never longer than the bytes that carry it.
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "formats/ti85_file.h"
#include "formats/variable_names.h"
#include "packet/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  // The first byte picks the model, as the machine id of a received packet does.
  if (size == 0) return 0;
  const std::span<const uint8_t> packet(data, size);
  const packet::MachineId model = packet[0];
  const auto fields = packet.subspan(std::min(size, packet::kHeaderSize));
  if (const auto header = packet::ParseVarHeader(model, fields)) {
    if (header->name.size() > fields.size()) std::abort();
    if (model == packet::MID_TI85 && header->name.size() != fields[3]) std::abort();
    if (model == packet::MID_TI92 && header->name.size() != fields[5]) std::abort();
    if (model == packet::MID_TI82 && (header->name.empty() || header->name.size() > 8)) std::abort();
  }
  try {
    const std::string name = formats::VariableNameFromHeader(model, packet, [&](std::string_view echo) {
      if (echo.size() > 8) std::abort();
    });
    if (name.size() > size) std::abort();
    if (model == packet::MID_TI85) {
      const std::vector<uint8_t> entry = formats::Ti85EntryHeader(packet);
      if (entry.size() != name.size() + 8) std::abort();
    }
  } catch (const std::invalid_argument&) {
    // Shorter than its layout: refused, as the receive refuses it.
  }
  return 0;
}

// Calculator files built in code for the send and convert tests: TI-85 files, TI-92 files of both
// layouts, packet-stream files, and the bytes a simulated calculator saw on the link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/packets.h"
#include "sim/calculator.h"
#include "sim/model.h"
#include "support/bytes.h"

namespace calcport::testing {

inline void PutLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline uint16_t Sum(const Bytes& bytes, size_t from = 0, size_t to = SIZE_MAX) {
  uint16_t sum = 0;
  for (size_t i = from; i < bytes.size() && i < to; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
  return sum;
}

// A TI-85 file holding the variables, group or single alike.
inline Bytes Ti85File(const std::vector<sim::Variable>& variables) {
  Bytes section;
  for (const sim::Variable& v : variables) {
    PutLe16(section, static_cast<uint16_t>(v.name.size() + 4));
    PutLe16(section, static_cast<uint16_t>(v.contents.size()));
    section.push_back(v.type);
    section.push_back(static_cast<uint8_t>(v.name.size()));
    section.insert(section.end(), v.name.begin(), v.name.end());
    PutLe16(section, static_cast<uint16_t>(v.contents.size()));
    section.insert(section.end(), v.contents.begin(), v.contents.end());
  }
  std::string front = "**TI85**\x1A\x0C";
  front.push_back('\0');
  front += "Grouped File" + std::string(30, ' ');
  Bytes file(front.begin(), front.end());
  PutLe16(file, static_cast<uint16_t>(section.size()));
  file.insert(file.end(), section.begin(), section.end());
  PutLe16(file, Sum(section));
  return file;
}

// An indexed TI-92 file (".92P", ".92F", ".92G"); variables of type 0x1F are folder entries.
// The unexamined bytes hold noise.
inline Bytes Ti92Indexed(const std::vector<sim::Variable>& variables) {
  Bytes file(60 + 16 * variables.size(), 0xC3);
  file[58] = static_cast<uint8_t>(variables.size() & 0xFF);
  file[59] = static_cast<uint8_t>(variables.size() >> 8);
  for (size_t i = 0; i < variables.size(); ++i) {
    const sim::Variable& v = variables[i];
    const size_t entry = 60 + 16 * i;
    const auto offset = static_cast<uint32_t>(file.size());
    for (int k = 0; k < 4; ++k) file[entry + k] = static_cast<uint8_t>(offset >> (8 * k));
    for (size_t k = 0; k < 8; ++k)
      file[entry + 4 + k] = k < v.name.size() ? static_cast<uint8_t>(v.name[k]) : 0;
    file[entry + 12] = v.type;
    if (v.type == 0x1F) continue;
    const Bytes block = Concat({Hex("A5 5A A5 5A"),
                                {static_cast<uint8_t>(v.contents.size() >> 8),
                                 static_cast<uint8_t>(v.contents.size() & 0xFF)},
                                v.contents});
    // The checksum behind the contents adds up the size field and the contents.
    const Bytes checked = Concat({block, {static_cast<uint8_t>(Sum(block, 4) & 0xFF),
                                          static_cast<uint8_t>(Sum(block, 4) >> 8)}});
    file.insert(file.end(), checked.begin(), checked.end());
  }
  return file;
}

// A record TI-92 file (".92@").
inline Bytes Ti92Records(const std::vector<sim::Variable>& variables) {
  Bytes file(58, 0x3C);
  for (size_t i = 0; i < variables.size(); ++i) {
    const sim::Variable& v = variables[i];
    file.push_back(v.type);
    file.push_back(static_cast<uint8_t>(v.name.size()));
    file.insert(file.end(), v.name.begin(), v.name.end());
    file.push_back(0x77);
    file.push_back(static_cast<uint8_t>(v.contents.size() >> 8));
    file.push_back(static_cast<uint8_t>(v.contents.size() & 0xFF));
    file.insert(file.end(), v.contents.begin(), v.contents.end());
    const bool last = i + 1 == variables.size();
    file.insert(file.end(), {0x11, 0x22, 0x33, static_cast<uint8_t>(last ? 0x01 : 0x00)});
  }
  return file;
}

// A packet-stream file of these blocks.
inline Bytes Stream(const std::vector<Bytes>& blocks) {
  Bytes file;
  for (const Bytes& block : blocks) {
    PutLe16(file, static_cast<uint16_t>(block.size()));
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

// A packet with data as it travels: header, data, checksum.
inline Bytes DataPacket(uint8_t mid, uint8_t cmd, const Bytes& data) {
  Bytes packet = {mid, cmd};
  PutLe16(packet, static_cast<uint16_t>(data.size()));
  packet.insert(packet.end(), data.begin(), data.end());
  PutLe16(packet, Sum(data));
  return packet;
}

// Every byte the PC put on the link, as the calculator read it packet by packet.
inline Bytes LinkBytes(const sim::Calculator& calc) {
  Bytes bytes;
  for (const sim::SeenPacket& p : calc.Packets()) {
    bytes.push_back(p.machineId);
    bytes.push_back(p.commandId);
    PutLe16(bytes, p.length);
    if (!packet::CarriesData(p.commandId)) continue;
    bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    PutLe16(bytes, p.checksum);
  }
  return bytes;
}

// The commands of the packets the calculator saw, in order.
inline std::vector<uint8_t> Commands(const sim::Calculator& calc) {
  std::vector<uint8_t> commands;
  for (const sim::SeenPacket& p : calc.Packets()) commands.push_back(p.commandId);
  return commands;
}

inline sim::Variable Var(std::string name, uint8_t type, Bytes contents) {
  return {std::move(name), type, std::move(contents)};
}

}  // namespace calcport::testing

// The program's side of the virtual calculator's tests: the program with the built-in calculator
// on every port, and the packets it sends and reads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "link/link_rig.h"
#include "link/transport.h"
#include "packet/packets.h"
#include "sim/calculator.h"
#include "sim/virtual_port.h"

namespace calcport::sim {

// The program with the built-in calculator on every port.
struct VirtualRig {
  VirtualRig(Model model, uint8_t portType, Behaviour behaviour = {},
             std::optional<std::filesystem::path> folder = std::nullopt)
      : calc(std::make_shared<VirtualCalculator>(model, folder, behaviour)) {
    for (int i = 0; i < 4; ++i) pc.bus.AttachCom(i, VirtualCalculator::SerialPort(calc));
    pc.bus.AttachLpt(VirtualCalculator::ParallelPort(calc));
    pc.link.PortType = portType;
    link::SetupPort(pc.link);
  }
  calcport::testing::PcEnd pc;
  std::shared_ptr<VirtualCalculator> calc;
  calcport::testing::KeyWatchdog watchdog{pc};
};

inline void SendPacket(link::Link& link, uint8_t mid, uint8_t cmd,
                       const std::vector<uint8_t>& data) {
  std::vector<uint8_t> buffer(packet::kPacketBufferSize);
  const size_t n = packet::BuildDataPacket(buffer, mid, cmd, data);
  link::SendBlock(link, std::span<const uint8_t>(buffer).first(n));
}

inline packet::LinkPacket Header(link::Link& link) {
  packet::LinkPacket p;
  link::ReceiveHeader(link, p.machineId, p.commandId, p.length);
  return p;
}

struct Received {
  uint8_t mid = 0;
  std::vector<std::vector<uint8_t>> headers;
  std::vector<std::vector<uint8_t>> data;
};

// The program receiving: answers each variable header with ACK and CTS, until EOT; the first
// `errors` copies of each data packet are answered with a checksum error.
inline Received PcReceives(link::Link& link, int errors = 0) {
  using namespace packet;
  Received r;
  std::vector<uint8_t> buffer(kPacketBufferSize);
  for (;;) {
    const LinkPacket p = Header(link);
    if (link.AbortFlag) return r;
    r.mid = p.machineId;
    if (p.commandId == CMD_EOT) {
      link::SendHeader(link, r.mid, CMD_ACK, 0);
      return r;
    }
    link::ReceiveBlock(link, static_cast<uint16_t>(p.length + 2), 0, buffer);
    r.headers.emplace_back(buffer.begin(), buffer.begin() + p.length);
    link::SendHeader(link, r.mid, CMD_ACK, 0);
    link::SendHeader(link, r.mid, CMD_CTS, 0);
    Header(link);  // its ACK
    for (int copy = 0;; ++copy) {
      const LinkPacket data = Header(link);
      link::ReceiveBlock(link, static_cast<uint16_t>(data.length + 2), 0, buffer);
      if (link.AbortFlag) return r;
      if (copy < errors) {
        link::SendHeader(link, r.mid, CMD_ERR, 0);
        continue;
      }
      r.data.emplace_back(buffer.begin(), buffer.begin() + data.length);
      break;
    }
    link::SendHeader(link, r.mid, CMD_ACK, 0);
  }
}

}  // namespace calcport::sim

// Receive tests: the program's end of the link with the built-in virtual calculator on every
// port, a scratch working directory, and the calculator packets and files that a receive of a
// given memory must give, built here from the calculators' layouts.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/link.h"
#include "link/link_rig.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/ports/io_bus.h"
#include "receive/receive.h"
#include "sim/model.h"
#include "sim/virtual_port.h"
#include "support/bytes.h"
#include "support/scratch_directory.h"

namespace calcport::testing {

// A key that becomes pending only when the program waits for one (a notice), never during the
// busy waits of the transfer.
inline constexpr uint64_t kOnlyWhenWaitedFor = uint64_t{1} << 60;

inline void PutLe16(Bytes& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A packet as a calculator puts it on the link.
inline Bytes Short(uint8_t mid, uint8_t command) { return {mid, command, 0, 0}; }
inline Bytes Packet(uint8_t mid, uint8_t command, const Bytes& data) {
  Bytes out = {mid, command};
  PutLe16(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : data) sum += b;
  PutLe16(out, sum & 0xFFFF);
  return out;
}

// The variable header and the variable data of each model.
inline Bytes VarHeaderOf(sim::Model model, const sim::Variable& v) {
  Bytes out;
  const size_t size = v.contents.size();
  switch (model) {
    case sim::Model::Ti82:
      PutLe16(out, size);
      out.push_back(v.type);
      for (size_t i = 0; i < 8; ++i)
        out.push_back(i < v.name.size() ? static_cast<uint8_t>(v.name[i]) : 0);
      break;
    case sim::Model::Ti85:
      PutLe16(out, size);
      out.push_back(v.type);
      out.push_back(static_cast<uint8_t>(v.name.size()));
      out.insert(out.end(), v.name.begin(), v.name.end());
      break;
    case sim::Model::Ti92:
      PutLe16(out, size + 2);
      PutLe16(out, 0);
      out.push_back(v.type);
      out.push_back(static_cast<uint8_t>(v.name.size()));
      out.insert(out.end(), v.name.begin(), v.name.end());
      break;
    default: break;  // the rig builds the packets of the three first models
  }
  return out;
}

inline Bytes VarDataOf(sim::Model model, const sim::Variable& v) {
  if (model != sim::Model::Ti92) return v.contents;
  Bytes out = {0, 0, 0, 0, static_cast<uint8_t>(v.contents.size() >> 8),
               static_cast<uint8_t>(v.contents.size() & 0xFF)};
  out.insert(out.end(), v.contents.begin(), v.contents.end());
  return out;
}

// The three stored blocks of one variable in a packet-stream file: the calculator's header
// packet, nothing, and its acknowledgement with its data packet.
inline std::vector<Bytes> VariableBlocks(sim::Model model, const sim::Variable& v) {
  const uint8_t mid = sim::MachineIdOf(model);
  return {Packet(mid, 0x06, VarHeaderOf(model, v)), {},
          Concat({Short(mid, 0x56), Packet(mid, 0x15, VarDataOf(model, v))})};
}

// The bytes that one whole variable moves on the link, both ways: the calculator's header
// packet, the program's ACK and CTS, the calculator's ACK and data packet, the program's ACK.
inline size_t BytesPerVariable(sim::Model model, const sim::Variable& v) {
  return 6 + VarHeaderOf(model, v).size() + 8 + 4 + 6 + VarDataOf(model, v).size() + 4;
}

// Splits a packet-stream file into its blocks; a file that does not split evenly gives a last
// block that says so.
inline std::vector<Bytes> Blocks(const Bytes& file) {
  std::vector<Bytes> blocks;
  size_t at = 0;
  while (at + 2 <= file.size()) {
    const size_t n = file[at] | file[at + 1] << 8;
    if (at + 2 + n > file.size()) break;
    const auto begin = file.begin() + static_cast<long>(at + 2);
    blocks.emplace_back(begin, begin + static_cast<long>(n));
    at += 2 + n;
  }
  if (at != file.size()) blocks.push_back(Text("<the last block is cut short>"));
  return blocks;
}

// A TI-85 file holding these variables: front part, D, the entries, the checksum.
inline Bytes Ti85Entries(const std::vector<sim::Variable>& variables) {
  Bytes out;
  for (const sim::Variable& v : variables) {
    PutLe16(out, v.name.size() + 4);
    PutLe16(out, v.contents.size());
    out.push_back(v.type);
    out.push_back(static_cast<uint8_t>(v.name.size()));
    out.insert(out.end(), v.name.begin(), v.name.end());
    PutLe16(out, v.contents.size());
    out.insert(out.end(), v.contents.begin(), v.contents.end());
  }
  return out;
}
inline Bytes Ti85Front() {
  const std::string front = std::string("**TI85**\x1A\x0C", 10) + '\0' + "Grouped File" + std::string(30, ' ');
  return Bytes(front.begin(), front.end());
}
inline Bytes Ti85FileOf(const std::vector<sim::Variable>& variables) {
  const Bytes entries = Ti85Entries(variables);
  Bytes out = Ti85Front();
  PutLe16(out, entries.size());
  out.insert(out.end(), entries.begin(), entries.end());
  unsigned sum = 0;
  for (uint8_t b : entries) sum += b;
  PutLe16(out, sum & 0xFFFF);
  return out;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the receive tells its observer, one line per call.
class RecordingObserver : public link::TransferObserver {
 public:
  void VariableStarted(const link::VariableInfo& v) override {
    Note("started " + v.name + " type " + std::to_string(v.typeCode) + " size " + std::to_string(v.size));
  }
  void VariableDone() override { Note("done"); }
  void VariableRefused(uint8_t code) override { Note("refused " + std::to_string(code)); }
  void FileStored(const std::string& fileName) override { Note("stored " + fileName); }
  void EarlierKept(const std::string& fileName, const std::string& keptAs) override {
    Note("kept " + fileName + " as " + keptAs);
  }
  void Fault(const std::string& what) override { Note("fault " + what); }

  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Note(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// The program with the virtual calculator on every port, in a scratch working directory.
struct ReceiveRig {
  ReceiveRig(sim::Model calcModel, uint8_t portType, std::vector<sim::Variable> memory = {},
             sim::Behaviour behaviour = {})
      : calc(std::make_shared<sim::VirtualCalculator>(calcModel, std::nullopt, behaviour)),
        model(calcModel) {
    if (!memory.empty()) calc->Calc().SetMemory(std::move(memory));
    for (int i = 0; i < 4; ++i) bus.AttachCom(i, sim::VirtualCalculator::SerialPort(calc));
    bus.AttachLpt(sim::VirtualCalculator::ParallelPort(calc));
    link.PortType = portType;
    link.observer = &observer;
    link::SetupPort(link);
  }

  void Receive(bool toGroupFile, const std::string& groupName = "",
               files::Earlier earlier = files::Earlier::kKept) {
    receive::ReceiveVariables(link, console, groupName, toGroupFile, earlier);
  }

  sim::Calculator& Calc() { return calc->Calc(); }
  uint8_t Mid() const { return sim::MachineIdOf(model); }

  // The packets the calculator received from the program, once its transfer has ended.
  std::vector<Bytes> PacketsFromPc() {
    Calc().WaitForTransfers(1, std::chrono::seconds(3));
    std::vector<Bytes> out;
    for (const sim::SeenPacket& p : Calc().Packets()) {
      Bytes b = {p.machineId, p.commandId};
      PutLe16(b, p.length);
      out.push_back(b);
    }
    return out;
  }

  // The lines of the name window (screen columns 12 to 67, rows 9 to 18), up to the last one
  // written.
  std::vector<std::string> NameLines() const {
    std::vector<std::string> rows;
    for (int row = 9; row <= 18; ++row) {
      std::string text;
      for (int column = 12; column <= 67; ++column)
        text.push_back(static_cast<char>(console.Screen().At(column, row).ch));
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes File(const std::string& name) const { return ReadFile(directory.Path() / name); }

  ScratchDirectory directory;
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  ports::IoBus bus;
  link::ConsoleLinkHost<terminal::Console> host{console};
  link::Link link{bus, host};
  std::shared_ptr<sim::VirtualCalculator> calc;
  sim::Model model;
  RecordingObserver observer;
  // A safety net: a wait that never ends still ends, with a key the test does not expect.
  std::jthread watchdog{[this](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; }) && !stop.stop_requested())
      terminal.Push(terminal::KeyEvent::Char('!'));
  }};
};

}  // namespace calcport::testing

// The program's end of a link with the built-in virtual calculator on every port, and files in
// a scratch directory that is current while the rig lives.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/link_rig.h"
#include "send/calc_files.h"
#include "sim/virtual_port.h"
#include "support/scratch_directory.h"

namespace calcport::testing {

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SendRig {
  // Port types: 1 the two-wire cable on COM1, 6 the Graph Link on COM1.
  SendRig(sim::Model model, uint8_t portType, sim::Behaviour behaviour = {})
      : calc(std::make_shared<sim::VirtualCalculator>(model, std::nullopt, Quick(behaviour))) {
    for (int i = 0; i < 4; ++i) pc.bus.AttachCom(i, sim::VirtualCalculator::SerialPort(calc));
    pc.bus.AttachLpt(sim::VirtualCalculator::ParallelPort(calc));
    pc.link.PortType = portType;
    link::SetupPort(pc.link);
  }

  sim::Calculator& Calc() { return calc->Calc(); }
  // Waits until the calculator has finished (or given up on) its transfer.
  bool Done(int transfers = 1) {
    return Calc().WaitForTransfers(transfers, std::chrono::seconds(3));
  }

  ScratchDirectory scratch;
  PcEnd pc;
  std::shared_ptr<sim::VirtualCalculator> calc;
  KeyWatchdog watchdog{pc};

 private:
  // A calculator whose partner stops gives up soon, so that tests of aborted transfers end fast;
  // but not so soon that a program held off the processor for a moment on a busy machine (the
  // suite runs on every core, and a two-wire transfer spins on both ends) is taken for gone.
  static sim::Behaviour Quick(sim::Behaviour behaviour) {
    behaviour.timeout = std::chrono::milliseconds(1500);
    return behaviour;
  }
};

// A key that the user presses only once the program waits for one: a key pending during the
// transfer would abort it.
inline void AnswerTheNotice(SendRig& rig) {
  rig.pc.terminal.PushAfterPolls(uint64_t{1} << 62, terminal::KeyEvent::Char('x'));
}

}  // namespace calcport::testing

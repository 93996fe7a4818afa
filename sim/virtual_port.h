// The built-in virtual calculator on one of the PC's ports. On a serial port its two-wire end
// hangs on DTR/RTS and CTS/DSR and its Graph Link end on the UART's bytes, so it answers whichever
// cable the port type drives; on the parallel port it hangs on data bits 0-1 and the status lines.
//
// A real calculator acts when its user starts a transfer. The built-in one answers every
// transfer the program starts, and decides that its user has started a send when the program has
// been waiting for a first byte (polling the port with its lines released) for a moment.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ports/io_bus.h"
#include "platform/ports/wire_cable.h"
#include "sim/byte_end.h"
#include "sim/calculator.h"
#include "sim/two_wire_end.h"

namespace calcport::sim {

class VirtualCalculator {
 public:
  // How long the program must have been waiting before the calculator starts its send.
  static constexpr std::chrono::milliseconds kUserStartsSend{300};

  // `lookEvery`: the pace of its two-wire end (see TwoWireEnd); zero looks back to back.
  VirtualCalculator(Model model, std::optional<std::filesystem::path> folder = std::nullopt,
                    Behaviour behaviour = {}, std::chrono::microseconds lookEvery = {});
  ~VirtualCalculator();  // stops the calculator and waits for it
  VirtualCalculator(const VirtualCalculator&) = delete;
  VirtualCalculator& operator=(const VirtualCalculator&) = delete;

  Calculator& Calc() { return calc_; }

  // The register devices for the I/O bus; each keeps the calculator alive. The calculator starts
  // running when one of their registers is first touched.
  static std::unique_ptr<ports::RegisterDevice> SerialPort(std::shared_ptr<VirtualCalculator> calc);
  static std::unique_ptr<ports::RegisterDevice> ParallelPort(std::shared_ptr<VirtualCalculator> calc);

 private:
  class Serial;
  class Parallel;
  enum class Medium : int { None, Wire, Bytes };

  // What the program does to the calculator's side (a line it pulls or releases, a byte it
  // sends), counted, so that the calculator's thread can sleep until there is some.
  class PcActivity {
   public:
    uint32_t Seen() const { return count_.load(); }
    // From the program's thread; takes the lock only while the calculator sleeps.
    void Note();
    // Sleeps until something happened after Seen() gave `seen`, the deadline passes or a stop
    // is requested.
    void WaitPast(uint32_t seen, const Deadline& deadline);

   private:
    std::atomic<uint32_t> count_{0};
    std::atomic<bool> sleeping_{false};
    std::mutex mutex_;
    std::condition_variable_any changed_;
  };

  // The calculator's end of both cables at once: it answers on the one that spoke.
  class DualEnd : public CalcLink {
   public:
    DualEnd(TwoWireEnd& wire, BytePipe& pipe, PcActivity& activity)
        : wire_(&wire), pipe_(&pipe), activity_(&activity), bytes_(pipe) {}
    bool Send(uint8_t value, const Deadline& deadline) override;
    std::optional<uint8_t> Receive(const Deadline& deadline) override;
    void Release() override { wire_->Release(); }
    void Use(Medium medium) { medium_ = medium; }

   private:
    TwoWireEnd* wire_;
    BytePipe* pipe_;
    PcActivity* activity_;
    PipeByteEnd bytes_;
    std::atomic<Medium> medium_{Medium::Wire};
    // The last wait for a byte ended without one: the next one sleeps from the start.
    bool idle_ = false;
  };

  void Start();
  void NotePoll(Medium medium);
  void NoteSending() { pollKind_ = Medium::None; }
  bool ProgramWaitsToReceive();

  ports::MemoryCable cable_;
  BytePipe pipe_;
  PcActivity activity_;
  TwoWireEnd wire_;
  DualEnd end_;
  Calculator calc_;
  std::once_flag started_;
  std::jthread thread_;

  std::atomic<Medium> pollKind_{Medium::None};
  std::atomic<int64_t> pollStartUs_{0};
  std::atomic<int64_t> lastPollUs_{0};
  unsigned pollsUnclocked_ = 0;  // looks since the clock was last read (the program's thread)
};

}  // namespace calcport::sim

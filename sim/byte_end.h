// The calculator's end of a Graph Link: plain bytes, over a file descriptor (the master side of
// a pseudo-terminal whose slave the program opens as its serial port) or an in-process pipe.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "sim/calc_link.h"

namespace calcport::sim {

// Bytes on a file descriptor; the descriptor belongs to the caller.
class FdByteEnd : public CalcLink {
 public:
  explicit FdByteEnd(int fd) : fd_(fd) {}
  bool Send(uint8_t value, const Deadline& deadline) override;
  std::optional<uint8_t> Receive(const Deadline& deadline) override;

 private:
  int fd_;
  std::array<uint8_t, 512> buffer_{};
  size_t head_ = 0;
  size_t tail_ = 0;
};

// The two directions of a Graph Link between the program's serial port registers and the
// calculator, in one process. The PC side never blocks: its register reads only look.
class BytePipe {
 public:
  // Bytes the PC may have written that the calculator has not read yet: a UART's FIFO depth.
  static constexpr size_t kFifoDepth = 16;

  // PC side.
  bool PcCanSend();
  void PcSend(uint8_t value);
  std::optional<uint8_t> PcReceive();
  bool PcDataReady();

  // Calculator side.
  void CalcSend(uint8_t value);
  std::optional<uint8_t> CalcReceive(const Deadline& deadline);
  bool CalcDataReady();

 private:
  std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<uint8_t> toCalc_;
  std::deque<uint8_t> toPc_;
};

class PipeByteEnd : public CalcLink {
 public:
  explicit PipeByteEnd(BytePipe& pipe) : pipe_(&pipe) {}
  bool Send(uint8_t value, const Deadline&) override {
    pipe_->CalcSend(value);
    return true;
  }
  std::optional<uint8_t> Receive(const Deadline& deadline) override {
    return pipe_->CalcReceive(deadline);
  }

 private:
  BytePipe* pipe_;
};

}  // namespace calcport::sim

// The built-in virtual calculator behind the port registers.
#include "sim/virtual_port.h"

#include <thread>

#include "platform/ports/port_uart.h"
#include "sim/memory_folder.h"

namespace calcport::sim {
namespace {
using ports::CableEnd;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Polls further apart than this are not one wait.
constexpr int64_t kPollGapUs = 50'000;
constexpr unsigned kPollsPerClock = 16;
}  // namespace

class VirtualCalculator::Serial : public ports::UartRegisters {
 public:
  explicit Serial(std::shared_ptr<VirtualCalculator> calc) : calc_(std::move(calc)) {}
  uint8_t Read(uint16_t offset) override {
    calc_->Start();
    return UartRegisters::Read(offset);
  }
  void Write(uint16_t offset, uint8_t value) override {
    calc_->Start();
    UartRegisters::Write(offset, value);
  }

 protected:
  void ApplyLineSettings(uint32_t, uint8_t) override {}
  void SetModemLines(bool dtr, bool rts) override {
    const auto lines = static_cast<uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0));
    calc_->cable_.Drive(CableEnd::Pc, lines);
    calc_->activity_.Note();
    if (lines != 3) calc_->NoteSending();
  }
  uint8_t ModemInputs() override {
    if (calc_->cable_.Driven(CableEnd::Pc) == 3) calc_->NotePoll(Medium::Wire);
    const uint8_t input = calc_->cable_.PcLook();
    return static_cast<uint8_t>(((input & 1) ? ports::kMsrCts : 0) |
                                ((input & 2) ? ports::kMsrDsr : 0));
  }
  void Transmit(uint8_t value) override {
    calc_->NoteSending();
    calc_->pipe_.PcSend(value);
    calc_->activity_.Note();
  }
  // The link's waits give up the processor every so often, so that the calculator's thread
  // gets to take the bytes and to answer.
  bool TransmitterEmpty() override { return calc_->pipe_.PcCanSend(); }
  bool DataReady() override {
    const bool ready = calc_->pipe_.PcDataReady();
    if (!ready) calc_->NotePoll(Medium::Bytes);
    return ready;
  }
  uint8_t ReceiveData() override { return calc_->pipe_.PcReceive().value_or(0); }

 private:
  std::shared_ptr<VirtualCalculator> calc_;
};

class VirtualCalculator::Parallel : public ports::RegisterDevice {
 public:
  explicit Parallel(std::shared_ptr<VirtualCalculator> calc) : calc_(std::move(calc)) {}
  uint8_t Read(uint16_t offset) override {
    calc_->Start();
    if (offset == 0) return data_;
    if (calc_->cable_.Driven(CableEnd::Pc) == 3) calc_->NotePoll(Medium::Wire);
    // Line A (data bit 0) comes back on status 0x20, line B (data bit 1) on 0x10.
    return static_cast<uint8_t>(calc_->cable_.PcLook() << 4);
  }
  void Write(uint16_t offset, uint8_t value) override {
    calc_->Start();
    if (offset != 0) return;
    data_ = value;
    calc_->cable_.Drive(CableEnd::Pc, static_cast<uint8_t>(value & 3));
    calc_->activity_.Note();
    if ((value & 3) != 3) calc_->NoteSending();
  }

 private:
  std::shared_ptr<VirtualCalculator> calc_;
  uint8_t data_ = 0;
};

bool VirtualCalculator::DualEnd::Send(uint8_t value, const Deadline& deadline) {
  return medium_ == Medium::Bytes ? bytes_.Send(value, deadline) : wire_->Send(value, deadline);
}

void VirtualCalculator::PcActivity::Note() {
  count_.fetch_add(1);
  // Both this and WaitPast go through the same order of sequentially consistent operations:
  // either the sleeper sees the new count before it sleeps, or this sees it asleep.
  if (!sleeping_.load()) return;
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

void VirtualCalculator::PcActivity::WaitPast(uint32_t seen, const Deadline& deadline) {
  std::unique_lock lock(mutex_);
  sleeping_ = true;
  const auto moved = [&] { return count_.load() != seen; };
  if (deadline.until == Clock::time_point::max())
    changed_.wait(lock, deadline.stop, moved);
  else
    changed_.wait_until(lock, deadline.stop, deadline.until, moved);
  sleeping_ = false;
}

// While a transfer goes on the next byte comes within microseconds, so the wait looks back to
// back for a moment; after that, and from the start once a wait has found nothing, it sleeps
// until the program does something on either cable.
std::optional<uint8_t> VirtualCalculator::DualEnd::Receive(const Deadline& deadline) {
  Backoff backoff;
  for (;;) {
    const uint32_t seen = activity_->Seen();
    std::optional<uint8_t> b;
    if (pipe_->CalcDataReady()) {
      medium_ = Medium::Bytes;
      b = bytes_.Receive(deadline);
    } else if (wire_->LinePulled()) {
      medium_ = Medium::Wire;
      b = wire_->Receive(deadline);
    }
    if (b) {
      idle_ = false;
      return b;
    }
    if (deadline.Passed()) break;
    if (idle_ || backoff.Resting()) activity_->WaitPast(seen, deadline);
    else if (!backoff.Pause(deadline)) break;
  }
  idle_ = true;
  return std::nullopt;
}

VirtualCalculator::VirtualCalculator(Model model, std::optional<std::filesystem::path> folder,
                                     Behaviour behaviour, std::chrono::microseconds lookEvery)
    : wire_(cable_, behaviour.timeout, lookEvery),
      end_(wire_, pipe_, activity_),
      calc_(model, end_, behaviour) {
  if (folder) {
    std::vector<Variable> memory = SampleVariables(model);
    for (Variable& v : LoadMemoryFolder(*folder)) {
      std::erase_if(memory, [&](const Variable& m) { return m.name == v.name; });
      memory.push_back(std::move(v));
    }
    calc_.SetMemory(std::move(memory));
    calc_.SetMemoryFolder(*folder);
  }
}

VirtualCalculator::~VirtualCalculator() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void VirtualCalculator::Start() {
  std::call_once(started_, [this] {
    thread_ = std::jthread([this](std::stop_token stop) {
      calc_.Run(stop, [this] { return ProgramWaitsToReceive(); });
    });
  });
}

void VirtualCalculator::NotePoll(Medium medium) {
  // The program may look millions of times a second: the clock is read for one look in so many,
  // which keeps the polls far closer together than kPollGapUs even when the program sleeps a
  // millisecond between them.
  if (pollKind_ == medium && ++pollsUnclocked_ < kPollsPerClock) return;
  pollsUnclocked_ = 0;
  const int64_t now = NowUs();
  const int64_t last = lastPollUs_.exchange(now);
  if (pollKind_ != medium || now - last > kPollGapUs) {
    pollStartUs_ = now;
    pollKind_ = medium;
  }
}

bool VirtualCalculator::ProgramWaitsToReceive() {
  const Medium kind = pollKind_;
  if (kind == Medium::None) return false;
  const int64_t now = NowUs();
  if (now - lastPollUs_ > kPollGapUs) return false;
  if (now - pollStartUs_ < std::chrono::duration_cast<std::chrono::microseconds>(kUserStartsSend).count())
    return false;
  pollKind_ = Medium::None;
  end_.Use(kind);
  return true;
}

std::unique_ptr<ports::RegisterDevice> VirtualCalculator::SerialPort(std::shared_ptr<VirtualCalculator> calc) {
  return std::make_unique<Serial>(std::move(calc));
}

std::unique_ptr<ports::RegisterDevice> VirtualCalculator::ParallelPort(std::shared_ptr<VirtualCalculator> calc) {
  return std::make_unique<Parallel>(std::move(calc));
}

}  // namespace calcport::sim

// Byte and block transport: the two-wire handshake and the Graph Link UART path.
#include "link/transport.h"

#include <chrono>
#include <thread>

#include "link/link_wait.h"

namespace calcport::link {
namespace {

using ports::kLsrDataReady;
using ports::kLsrTransmitterEmpty;
using ports::kUartData;
using ports::kUartLsr;
using ports::UartWait;

// Line A is pulled by writing 2 and seen as input bit 1; line B is pulled by writing 1 and seen
// as input bit 0.
constexpr uint8_t kPullA = 2;
constexpr uint8_t kPullB = 1;
constexpr uint8_t kReleased = 3;
constexpr uint8_t kInputA = 2;
constexpr uint8_t kInputB = 1;

// Looks at the lines until `done` holds for them; false (lines released, AbortFlag set) when a
// key ended the wait. `lines` is the last value seen.
template <typename Done>
bool WaitLines(Link& link, const LineLook& look, Done done, uint8_t& lines) {
  LinkWait wait(link, LinkWait::OnKey::ReleaseLinesAndAbort);
  for (;;) {
    lines = look();
    if (done(lines)) return true;
    ports::PollPause();
    if (!wait.Pause()) return false;
  }
}

bool WaitInput(Link& link, const LineLook& look, uint8_t bit, bool level) {
  uint8_t lines;
  return WaitLines(link, look, [&](uint8_t l) { return ((l & bit) != 0) == level; }, lines);
}

// At a turnaround the lines have just been released after the calculator's last bit; a
// calculator that has not looked since would take a pull of the same line as its answer still
// held, and wait for ever. Both lines stay released for the settle time first.
void Settle(Link& link) {
  link.turnaround = false;
  std::this_thread::sleep_until(link.releasedAt + link.settle);
}

void SendByteTwoWire(Link& link, uint8_t value) {
  if (link.turnaround) Settle(link);
  const LineLook look(link);
  for (int i = 0; i < 8; ++i) {
    if (link.AbortFlag) return;
    // Every bit starts only with both lines high.
    uint8_t lines;
    if (!WaitLines(link, look, [](uint8_t l) { return l == kReleased; }, lines)) return;
    const bool one = (value >> i) & 1;
    // A 0 bit pulls line B and waits for the receiver's answer on line A, a 1 bit the other way.
    const uint8_t answer = one ? kInputB : kInputA;
    WriteLines(link, one ? kPullA : kPullB);
    if (!WaitInput(link, look, answer, false)) return;
    WriteLines(link, kReleased);
    if (!WaitInput(link, look, answer, true)) return;
  }
}

uint8_t ReceiveByteTwoWire(Link& link) {
  uint8_t value = 0;
  const LineLook look(link);
  for (int i = 0; i < 8; ++i) {
    if (link.AbortFlag) return value;
    uint8_t lines;
    if (!WaitLines(link, look, [](uint8_t l) { return l != kReleased; }, lines)) return value;
    if (lines == kInputB) {  // line A pulled, line B high: a 1 bit, answered on line B
      value = static_cast<uint8_t>(value | 1 << i);
      WriteLines(link, kPullB);
    } else {  // line B pulled (or both low): a 0 bit, answered on line A
      WriteLines(link, kPullA);
    }
    // Until the sender lets its line go.
    if (!WaitLines(link, look, [](uint8_t l) { return l != 0; }, lines)) return value;
    WriteLines(link, kReleased);
  }
  link.turnaround = true;
  link.releasedAt = std::chrono::steady_clock::now();
  return value;
}

// Reads the line status register until `bit` is set; false (AbortFlag set) when a key ended the
// wait. The UART's lines stay as they are: DTR and RTS are on throughout a Graph Link transfer.
bool WaitUart(Link& link, uint8_t bit, UartWait what) {
  const uint16_t base = SerialBase(link);
  LinkWait wait(link, LinkWait::OnKey::Abort, link.io->WakeOn(base, what));
  while (!(link.io->In(base + kUartLsr) & bit))
    if (!wait.Pause()) return false;
  return true;
}

void SendByteUart(Link& link, uint8_t value) {
  if (!WaitUart(link, kLsrTransmitterEmpty, UartWait::Drained)) return;
  link.io->Out(SerialBase(link) + kUartData, value);
}

uint8_t ReceiveByteUart(Link& link) {
  if (!WaitUart(link, kLsrDataReady, UartWait::DataReady)) return 0;
  return link.io->In(SerialBase(link) + kUartData);
}

// The progress of a block for the observer: after every kStep bytes the clock is read, and a
// report made when kInterval has passed since the last, so that a fast link pays little and a
// slow one still shows its progress a few times a second; the end of the block is always told.
class Progress {
 public:
  Progress(TransferObserver& observer, size_t total) : observer_(&observer), total_(total) {}
  Progress(Link& link, size_t total) : Progress(*link.observer, total) {}
  void At(size_t done) {
    if (done < nextLook_) return;
    nextLook_ = done + kStep;
    if (done >= total_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    last_ = now;
    observer_->BlockProgress(done, total_);
  }
  void Finished() {
    if (total_ > 0) observer_->BlockProgress(total_, total_);
  }

 private:
  static constexpr size_t kStep = 256;
  static constexpr auto kInterval = std::chrono::milliseconds(100);

  TransferObserver* observer_;
  size_t total_;
  size_t nextLook_ = kStep;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The block goes to the device in as few writes as it takes (one, when the device has room),
// and the send ends, as the byte path does, once the transmitter has sent what it was given. A
// key while the device has no room, or before it has sent everything, drops what has not
// reached the line yet: the line then carries the same first bytes as the byte path would have
// sent by then.
void SendBlockUart(Link& link, std::span<const uint8_t> bytes, Progress& progress) {
  const uint16_t base = SerialBase(link);
  size_t sent = 0;
  LinkWait wait(link, LinkWait::OnKey::Abort, link.io->WakeOn(base, UartWait::Room));
  while (sent < bytes.size()) {
    const size_t taken = link.io->SendBytes(base, bytes.subspan(sent));
    if (taken > 0) {
      sent += taken;
      progress.At(sent);
      wait.Reset();
    } else if (!wait.Pause()) {
      link.io->DiscardOutput(base);
      return;
    }
  }
  if (!WaitUart(link, kLsrTransmitterEmpty, UartWait::Drained)) {
    link.io->DiscardOutput(base);
    return;
  }
  progress.Finished();
}

// Whatever has arrived is taken in one read; the wait for the rest sleeps on the device.
void ReceiveBlockUart(Link& link, std::span<uint8_t> out) {
  const uint16_t base = SerialBase(link);
  Progress progress(link, out.size());
  size_t got = 0;
  LinkWait wait(link, LinkWait::OnKey::Abort, link.io->WakeOn(base, UartWait::DataReady));
  while (got < out.size()) {
    const size_t n = link.io->ReceiveBytes(base, out.subspan(got));
    if (n > 0) {
      got += n;
      progress.At(got);
      wait.Reset();
    } else if (!wait.Pause()) {
      return;
    }
  }
  progress.Finished();
}

}  // namespace

void SendByte(Link& link, uint8_t value) {
  if (link.UartMode)
    SendByteUart(link, value);
  else
    SendByteTwoWire(link, value);
}

uint8_t ReceiveByte(Link& link) {
  return link.UartMode ? ReceiveByteUart(link) : ReceiveByteTwoWire(link);
}

void SendBlock(Link& link, uint16_t count, std::span<const uint8_t> buffer) {
  if (count > buffer.size()) {
    link.AbortFlag = true;
    return;
  }
  if (count == 0) return;
  const std::span<const uint8_t> bytes = buffer.first(count);
  if (link.UartMode) {
    // With the flag already set the byte path still sends the first byte, and stops after it.
    if (link.AbortFlag) {
      SendByteUart(link, bytes[0]);
      return;
    }
    Progress progress(link, count);
    SendBlockUart(link, bytes, progress);
    return;
  }
  Progress progress(link, count);
  for (uint16_t k = 0; k < count; ++k) {
    SendByteTwoWire(link, bytes[k]);
    if (link.AbortFlag) return;
    progress.At(size_t{k} + 1);
  }
  progress.Finished();
}

void ReceiveBlock(Link& link, uint16_t count, uint16_t start, std::span<uint8_t> buffer) {
  if (size_t{start} + count > buffer.size()) {
    link.AbortFlag = true;
    return;
  }
  if (count == 0) return;
  const std::span<uint8_t> out = buffer.subspan(start, count);
  if (link.UartMode) {
    // With the flag already set the byte path takes one byte from the line and stores nothing.
    if (link.AbortFlag) {
      ReceiveByteUart(link);
      return;
    }
    ReceiveBlockUart(link, out);
    return;
  }
  Progress progress(link, count);
  for (size_t k = 0; k < out.size(); ++k) {
    const uint8_t b = ReceiveByteTwoWire(link);
    if (link.AbortFlag) return;
    out[k] = b;
    progress.At(k + 1);
  }
  progress.Finished();
}

void SendHeader(Link& link, packet::MachineId machineId, packet::CommandId commandId,
                uint16_t length) {
  uint8_t bytes[packet::kHeaderSize] = {machineId, commandId};
  packet::PutLe16(bytes, 2, length);
  if (link.UartMode && !link.AbortFlag) {  // in one write, as a block; not a block to watch
    Progress unwatched(NoObserver(), 0);
    SendBlockUart(link, bytes, unwatched);
    return;
  }
  for (uint8_t b : bytes) {
    SendByte(link, b);
    if (link.AbortFlag) return;
  }
}

void ReceiveHeader(Link& link, packet::MachineId& machineId, packet::CommandId& commandId,
                   uint16_t& length) {
  machineId = ReceiveByte(link);
  if (link.AbortFlag) return;
  commandId = ReceiveByte(link);
  if (link.AbortFlag) return;
  const uint8_t low = ReceiveByte(link);
  if (link.AbortFlag) return;
  const uint8_t high = ReceiveByte(link);
  if (link.AbortFlag) return;
  const uint8_t bytes[] = {low, high};
  length = packet::Le16At(bytes, 0);
}

}  // namespace calcport::link

// Graph Link bytes at the calculator's end.
#include "sim/byte_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace calcport::sim {
namespace {
// Waits are cut into slices so that a stop request is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(20);

// Rounds up: with 300 microseconds left the answer is 1 ms, where 0 would make poll return at once
// and the caller's loop spin until the deadline. A deadline without end gives the whole slice of
// 20 ms.
int SliceMs(const Deadline& deadline) {
  const auto left = deadline.until - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(left, kSlice)).count());
}
}  // namespace

bool FdByteEnd::Send(uint8_t value, const Deadline& deadline) {
  for (;;) {
    const ssize_t n = ::write(fd_, &value, 1);
    if (n == 1) return true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (deadline.Passed()) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, SliceMs(deadline));
  }
}

std::optional<uint8_t> FdByteEnd::Receive(const Deadline& deadline) {
  for (;;) {
    // Bytes left from an earlier read are handed out first, without a look at the deadline; the
    // buffer is refilled once head_ has caught up with tail_.
    if (head_ < tail_) return buffer_[head_++];
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      head_ = 0;
      tail_ = static_cast<size_t>(n);
      continue;
    }
    // On Linux a pseudo-terminal master reads EIO while no slave is open, so that counts as
    // nothing there yet. A read of 0 bytes falls through to the wait as well.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != EIO)
      return std::nullopt;
    if (deadline.Passed()) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, SliceMs(deadline));
    // A pseudo-terminal master reports POLLHUP while nobody holds the slave: wait, don't spin.
    if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN))
      std::this_thread::sleep_for(std::chrono::milliseconds(SliceMs(deadline)));
  }
}

bool BytePipe::PcCanSend() {
  std::lock_guard lock(mutex_);
  // PcSend does not test the depth itself, so this is where the limit of 16 is kept.
  return toCalc_.size() < kFifoDepth;
}

void BytePipe::PcSend(uint8_t value) {
  {
    std::lock_guard lock(mutex_);
    toCalc_.push_back(value);
  }
  arrived_.notify_all();
}

std::optional<uint8_t> BytePipe::PcReceive() {
  std::lock_guard lock(mutex_);
  if (toPc_.empty()) return std::nullopt;
  const uint8_t b = toPc_.front();
  toPc_.pop_front();
  return b;
}

bool BytePipe::PcDataReady() {
  std::lock_guard lock(mutex_);
  return !toPc_.empty();
}

void BytePipe::CalcSend(uint8_t value) {
  std::lock_guard lock(mutex_);
  toPc_.push_back(value);
}

bool BytePipe::CalcDataReady() {
  std::lock_guard lock(mutex_);
  return !toCalc_.empty();
}

std::optional<uint8_t> BytePipe::CalcReceive(const Deadline& deadline) {
  std::unique_lock lock(mutex_);
  std::stop_token stop = deadline.stop;
  // Both waits return what the predicate says at the end, so a byte already queued is still handed
  // over when the stop request comes. A deadline without end takes the wait that has no clock.
  const bool got = deadline.until == Clock::time_point::max()
                       ? arrived_.wait(lock, stop, [&] { return !toCalc_.empty(); })
                       : arrived_.wait_until(lock, stop, deadline.until, [&] { return !toCalc_.empty(); });
  if (!got) return std::nullopt;
  const uint8_t b = toCalc_.front();
  toCalc_.pop_front();
  return b;
}

}  // namespace calcport::sim

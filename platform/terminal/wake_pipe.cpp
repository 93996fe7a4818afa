// The process's self-pipe for waking terminal waits.
#include "platform/terminal/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace calcport::terminal {
namespace {
std::atomic<int> g_readFd{-1};
std::atomic<int> g_writeFd{-1};
}  // namespace

void WakePipe::Open() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // waits then only end on input
    // The read end is published first, so whoever sees the write end also finds one to drain.
    g_readFd = fds[0];
    g_writeFd = fds[1];
  });
}

void WakePipe::Notify() {
  const int fd = g_writeFd.load();
  if (fd < 0) return;
  // A signal handler may interrupt code about to read errno, so write must not leave its own value
  // there.
  const int savedErrno = errno;
  const char byte = 1;
  ssize_t n;
  // Only an interrupted write is repeated; a full pipe ends the loop, as its bytes already wake
  // the reader.
  do n = write(fd, &byte, 1);
  while (n < 0 && errno == EINTR);
  errno = savedErrno;
}

int WakePipe::ReadFd() { return g_readFd.load(); }

void WakePipe::Drain() {
  const int fd = g_readFd.load();
  if (fd < 0) return;
  char buffer[64];
  // Ends once the emptied pipe fails with EAGAIN; a blocking read end would hang here.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace calcport::terminal

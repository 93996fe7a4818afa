// Counting wrappers for the system calls of the link: the linker sends every call of these
// functions made from the bench and the libraries linked into it here first.
#include "syscall_count.h"

#include <poll.h>
#include <sys/types.h>
#include <time.h>

namespace {
thread_local uint64_t calls = 0;
}

namespace bench {
uint64_t ThreadSyscalls() { return calls; }
}  // namespace bench

extern "C" {
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_ioctl(int fd, unsigned long request, void* argument);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
int __real_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const void* mask);
int __real_nanosleep(const timespec* duration, timespec* left);
int __real_clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* left);
int __real_sched_yield();

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  ++calls;
  return __real_read(fd, buffer, count);
}
ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  ++calls;
  return __real_write(fd, buffer, count);
}
// ioctl's last argument is always a pointer or an integer here, passed on as it came.
int __wrap_ioctl(int fd, unsigned long request, void* argument) {
  ++calls;
  return __real_ioctl(fd, request, argument);
}
int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  ++calls;
  return __real_poll(fds, count, timeout);
}
int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const void* mask) {
  ++calls;
  return __real_ppoll(fds, count, timeout, mask);
}
int __wrap_nanosleep(const timespec* duration, timespec* left) {
  ++calls;
  return __real_nanosleep(duration, left);
}
int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* duration, timespec* left) {
  ++calls;
  return __real_clock_nanosleep(clock, flags, duration, left);
}
int __wrap_sched_yield() {
  ++calls;
  return __real_sched_yield();
}
}

// System calls made by the calling thread, as far as they go through the C library's wrappers
// of read, write, ioctl, poll, ppoll, sleeps and sched_yield (the bench is linked with those
// wrapped, see CMakeLists.txt).
#pragma once

#include <cstdint>

namespace bench {
uint64_t ThreadSyscalls();
}  // namespace bench

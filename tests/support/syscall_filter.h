// Runs a piece of a test on a thread of its own whose system calls go through a seccomp filter,
// so that a test can make the kernel refuse one kind of call (an fsync, an open of a certain
// kind) and see what the code does then. The filter binds that thread alone and ends with it.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace calcport::testing {

#if defined(__x86_64__)
inline constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t kAuditArch = 0;
#endif

// The answer "fail with `error`" for a filter.
inline sock_filter FailWith(int error) {
  return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}
inline sock_filter Allow() { return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW); }

// fsync and fdatasync fail with EIO, as on a disk that could not keep the data.
inline std::vector<sock_filter> SyncsFail() {
  return {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
      FailWith(EIO),
      Allow(),
  };
}

// An open that makes a file must make a new one: O_CREAT without O_EXCL fails with EPERM. An
// unnamed file (O_TMPFILE) fails as on a file system that cannot make one, so that the named
// temporary files are made instead.
inline std::vector<sock_filter> OnlyExclusiveCreation() {
  return {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      Allow(),
      // The flags, the third argument of openat (the low word is all that open flags use).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE, 0, 1),
      FailWith(EOPNOTSUPP),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 2),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_EXCL, 1, 0),
      FailWith(EPERM),
      Allow(),
  };
}

// Runs `body` on a new thread under `rules` (checked for this machine's architecture first);
// an exception of the body is thrown again here. False when the kernel takes no filter (or
// the architecture is not known here): the body has not run.
inline bool RunFiltered(std::vector<sock_filter> rules, const std::function<void()>& body) {
  if (kAuditArch == 0) return false;
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
  };
  program.insert(program.end(), rules.begin(), rules.end());
  bool installed = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
      return;
    installed = true;
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return installed;
}

}  // namespace calcport::testing

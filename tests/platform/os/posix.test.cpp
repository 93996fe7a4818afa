// The POSIX wrappers: retries, descriptor ownership, errors with the path, the permission hint.
#include "platform/os/posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/errors.h"

namespace calcport::os {
namespace {

TEST(RetryOnEintr, CallsAgainOnlyWhileTheCallIsInterrupted) {
  int calls = 0;
  const int result = RetryOnEintr([&] {
    // The first two calls fail with EINTR and the third returns 5, so the retry must stop after
    // exactly three calls.
    if (++calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 5;
  });
  EXPECT_EQ(result, 5);
  EXPECT_EQ(calls, 3);

  // Any other errno is a real failure: -1 comes back after a single call.
  calls = 0;
  EXPECT_EQ(RetryOnEintr([&] {
              ++calls;
              errno = ENOENT;
              return -1;
            }),
            -1);
  EXPECT_EQ(calls, 1);
}

bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesItsDescriptorOnceWhereverItWasMoved) {
  int raw = -1;
  {
    UniqueFd first = OpenFile("/dev/null", O_RDONLY);
    // The bare number outlives the UniqueFd objects, so the kernel can still be asked about it
    // once they are gone.
    raw = first.Get();
    EXPECT_NE(fcntl(raw, F_GETFD) & FD_CLOEXEC, 0);
    UniqueFd second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(raw));
    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(third.Get(), raw);
  }
  // This must be asked before the next open: POSIX hands out the lowest free number, so the open
  // below could reuse this one and make it look open.
  EXPECT_FALSE(IsOpenDescriptor(raw));

  UniqueFd released = OpenFile("/dev/null", O_RDONLY);
  raw = released.Release();
  EXPECT_TRUE(IsOpenDescriptor(raw));
  // Release gives up ownership without closing, so a temporary UniqueFd takes the descriptor over
  // to close it.
  EXPECT_EQ(UniqueFd(raw).Close(), 0);
  EXPECT_FALSE(IsOpenDescriptor(raw));
}

TEST(OpenFile, FailsWithThePathAndTheSystemsReason) {
  try {
    OpenFile("/nonexistent-folder/x", O_RDONLY);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), "/nonexistent-folder/x");
    EXPECT_EQ(error.Reason(), std::strerror(ENOENT));
  }
  // TryOpen reports the errno through its last argument instead of throwing, and returns a
  // UniqueFd that is not open.
  int error = 0;
  EXPECT_FALSE(TryOpen("/nonexistent-folder/x", O_RDONLY, 0, error).IsOpen());
  EXPECT_EQ(error, ENOENT);
}

TEST(PermissionHint, NamesTheGroupOnlyForARefusedPermission) {
  EXPECT_EQ(PermissionHint(EACCES, "dialout"),
            "Join the dialout group (sudo usermod -aG dialout $USER) and log in again.");
  EXPECT_EQ(PermissionHint(EPERM, "lp"), "Join the lp group (sudo usermod -aG lp $USER) and log in again.");
  for (int error : {0, ENOENT, EBUSY, EIO}) EXPECT_EQ(PermissionHint(error, "lp"), "") << error;
}

}  // namespace
}  // namespace calcport::os

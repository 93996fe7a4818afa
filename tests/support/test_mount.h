// A mount made for one test (a bind mount or a fresh tmpfs), undone however the test ends, so
// that removing the scratch folder afterwards never reaches into what is mounted.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace calcport::testing {

class TestMount {
 public:
  // Binds the folder `source` onto `target`.
  static TestMount Bind(const std::filesystem::path& source, const std::filesystem::path& target) {
    return TestMount(source.string(), target, nullptr, MS_BIND);
  }
  // Mounts an empty tmpfs on `target`.
  static TestMount Tmpfs(const std::filesystem::path& target) {
    return TestMount("tmpfs", target, "tmpfs", 0);
  }
  TestMount(TestMount&& other) noexcept
      : target_(std::move(other.target_)), mounted_(other.mounted_), error_(other.error_) {
    other.mounted_ = false;
  }
  ~TestMount() {
    if (mounted_) umount2(target_.c_str(), MNT_DETACH);
  }
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  TestMount& operator=(TestMount&&) = delete;

  // False where mounting is not allowed (no root, a container); Why() then tells why.
  bool Mounted() const { return mounted_; }
  std::string Why() const { return std::strerror(error_); }

 private:
  TestMount(const std::string& source, const std::filesystem::path& target, const char* type,
            unsigned long flags)
      : target_(std::filesystem::absolute(target)) {
    mounted_ = mount(source.c_str(), target_.c_str(), type, flags, nullptr) == 0;
    error_ = mounted_ ? 0 : errno;
  }

  std::filesystem::path target_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace calcport::testing

// "link.cfg": byte 0 the UART flag, byte 1 the port type.
#include "app/configuration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/files/directory.h"
#include "platform/os/errors.h"

namespace calcport::app {
namespace {

constexpr uint8_t kDefaultPortType = 1;

// The two bytes go through plain system calls; every failure becomes a FileError.
class ConfigurationFile {
 public:
  ConfigurationFile(const std::string& path, int fd) : path_(path), fd_(fd) {}
  ~ConfigurationFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ConfigurationFile(const ConfigurationFile&) = delete;
  ConfigurationFile& operator=(const ConfigurationFile&) = delete;

  void Read(uint8_t (&bytes)[2]) {
    size_t got = 0;
    while (got < sizeof bytes) {
      const ssize_t n = ::read(fd_, bytes + got, sizeof bytes - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw os::FileErrorFromErrno(path_, errno);
      if (n == 0) throw os::FileError(path_, "unexpected end of file");
      got += static_cast<size_t>(n);
    }
  }

  void Write(const uint8_t (&bytes)[2]) {
    size_t put = 0;
    while (put < sizeof bytes) {
      const ssize_t n = ::write(fd_, bytes + put, sizeof bytes - put);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw os::FileErrorFromErrno(path_, errno);
      if (n == 0) throw os::FileErrorFromErrno(path_, ENOSPC);
      put += static_cast<size_t>(n);
    }
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw os::FileErrorFromErrno(path_, errno);
  }

 private:
  std::string path_;
  int fd_;
};

// Reverts to the noted directory when the write fails half-way; the FileError of the write is
// the one that matters, so a failure to go back is not reported on top of it.
class ReturnTo {
 public:
  explicit ReturnTo(std::string directory) : directory_(std::move(directory)) {}
  ~ReturnTo() {
    if (!done_) files::TryChangeDirectory(directory_);
  }
  ReturnTo(const ReturnTo&) = delete;
  ReturnTo& operator=(const ReturnTo&) = delete;
  void Now() {
    done_ = true;
    files::ChangeDirectory(directory_);
  }

 private:
  std::string directory_;
  bool done_ = false;
};

}  // namespace

void LoadConfiguration(AppState& state) {
  state.link.UartMode = false;
  state.link.PortType = kDefaultPortType;
  const int fd = ::open(kConfigurationFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // no configuration saved yet
  ConfigurationFile file(kConfigurationFile, fd);
  uint8_t bytes[2];
  file.Read(bytes);
  file.Close();
  state.link.UartMode = bytes[0] != 0;
  // A port type outside the table would leave the program without a port; the first cable is
  // as good a guess as any.
  state.link.PortType = (bytes[1] >= 1 && bytes[1] <= 9) ? bytes[1] : kDefaultPortType;
}

void SaveConfiguration(AppState& state) {
  ReturnTo back(files::CurrentDirectory());
  files::ChangeDirectory(state.StartDirectory);
  const std::string path =
      state.StartDirectory + (state.StartDirectory.ends_with('/') ? "" : "/") + kConfigurationFile;
  const int fd = ::open(kConfigurationFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw os::FileErrorFromErrno(path, errno);
  ConfigurationFile file(path, fd);
  const uint8_t bytes[2] = {static_cast<uint8_t>(state.link.UartMode ? 1 : 0), state.link.PortType};
  file.Write(bytes);
  file.Close();
  back.Now();
}

}  // namespace calcport::app

// The exceptions of the platform layer: a failed file operation and a link device that fails.
#pragma once

#include <stdexcept>
#include <string>

namespace calcport::os {

// A file operation that failed: the file's name and the system's reason (strerror).
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// Builds a FileError from errno.
FileError FileErrorFromErrno(const std::string& path, int error);

// A link device that could not be opened or used. `hint` tells the user what to do about it
// (for a permission failure, the group to join); it may be empty.
class DeviceError : public std::runtime_error {
 public:
  DeviceError(std::string path, std::string reason, std::string hint = {})
      : std::runtime_error(path + ": " + reason),
        path_(std::move(path)), reason_(std::move(reason)), hint_(std::move(hint)) {}
  // The device is held by another program (its lock, or an exclusive claim of the port): the
  // message reads "DEV is in use by another program".
  static DeviceError InUse(std::string path, std::string hint = {}) {
    return DeviceError(InUseTag{}, std::move(path), std::move(hint));
  }

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Hint() const { return hint_; }
  bool IsInUse() const { return inUse_; }

 private:
  struct InUseTag {};
  DeviceError(InUseTag, std::string path, std::string hint)
      : std::runtime_error(path + " is in use by another program"),
        path_(std::move(path)), reason_("in use by another program"), hint_(std::move(hint)),
        inUse_(true) {}

  std::string path_;
  std::string reason_;
  std::string hint_;
  bool inUse_ = false;
};

}  // namespace calcport::os

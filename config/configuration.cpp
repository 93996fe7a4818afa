// "link.cfg": byte 0 the UART flag, byte 1 the port type.
#include "config/configuration.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files/byte_file.h"
#include "platform/os/errors.h"

namespace calcport::config {
namespace {

constexpr uint8_t kDefaultPortType = 1;

}  // namespace

void LoadConfiguration(link::Link& link) {
  link.UartMode = false;
  link.PortType = kDefaultPortType;
  // Opening refuses anything but a regular file at once: a pipe planted as "link.cfg" would
  // otherwise hold the start-up for ever.
  std::optional<files::ByteFile> file;
  try {
    file.emplace(files::ByteFile::OpenForReading(kConfigurationFile));
  } catch (const os::FileError& error) {
    if (error.Reason() == std::strerror(ENOENT)) return;  // no configuration saved yet
    throw;
  }
  uint8_t bytes[2];
  file->Read(bytes);
  file->Close();
  link.UartMode = bytes[0] != 0;
  // A port type outside the table would leave the program without a port; the first cable is
  // as good a guess as any.
  link.PortType = (bytes[1] >= 1 && bytes[1] <= 9) ? bytes[1] : kDefaultPortType;
}

std::string ConfigurationPath(const std::string& startDirectory) {
  return startDirectory + (startDirectory.ends_with('/') ? "" : "/") + kConfigurationFile;
}

void SaveConfiguration(const link::Link& link, const std::string& startDirectory) {
  const std::string path = ConfigurationPath(startDirectory);
  // Written beside the old file and renamed over it: a link planted as "link.cfg" is replaced,
  // and what it points to is not written.
  files::ByteFile file = files::ByteFile::Create(path);
  const uint8_t bytes[2] = {static_cast<uint8_t>(link.UartMode ? 1 : 0), link.PortType};
  file.Write(bytes);
  file.Close();
}

}  // namespace calcport::config

// Construction of the platform exceptions from system error numbers.
#include "platform/os/errors.h"

#include <cstring>

namespace calcport::os {

FileError FileErrorFromErrno(const std::string& path, int error) {
  return FileError(path, std::strerror(error));
}

}  // namespace calcport::os

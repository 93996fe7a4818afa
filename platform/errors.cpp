// Construction of the platform exceptions from system error numbers.
#include "platform/errors.h"

#include <cstring>

namespace calcport::platform {

FileError FileErrorFromErrno(const std::string& path, int error) {
  return FileError(path, std::strerror(error));
}

}  // namespace calcport::platform

// Converting a file into a packet-stream file.
#include "convert/convert.h"

#include "screen/notice.h"

namespace calcport::convert {

void ConvertFile(platform::Console& console, const std::string& name) {
  screen::ShowNotice(console, {"Converting files is not available in this version.",
                               "Chosen file: " + name});
}

}  // namespace calcport::convert

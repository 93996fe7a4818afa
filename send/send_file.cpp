// Sending a file to the calculator.
#include "send/send.h"

#include "screen/notice.h"

namespace calcport::send {

void SendFile(link::Link&, platform::Console& console, const std::string& name) {
  screen::ShowNotice(console, {"Sending files is not available in this version.",
                               "Chosen file: " + name});
}

}  // namespace calcport::send

// Receiving variables from the calculator.
#include "receive/receive.h"

#include "screen/notice.h"

namespace calcport::receive {

void ReceiveVariables(link::Link&, platform::Console& console, const std::string&, bool) {
  screen::ShowNotice(console, {"Receiving variables is not available in this version."});
}

}  // namespace calcport::receive

// The windows that report what went wrong: a failed transfer, a failed file operation, a link
// device that cannot be used.
#pragma once

#include "platform/terminal/console.h"
#include "platform/os/errors.h"

namespace calcport::screen {

// "    Transmit Error !   " in a one-row window. The key that aborted the transfer, still
// pending, is swallowed; the next key closes the window and stays pending for the next screen.
void ShowTransmitError(terminal::Console& console);

// A framed window with the file's name and the system's reason; any key closes it.
void ShowFileError(terminal::Console& console, const os::FileError& error);

// A framed window with the device's path, the reason and what to do about it; any key closes it.
void ShowDeviceError(terminal::Console& console, const os::DeviceError& error);

}  // namespace calcport::screen

// The windows that report what went wrong: a failed transfer, a failed file operation, a link
// device that cannot be used.
#pragma once

#include "platform/console.h"
#include "platform/errors.h"

namespace calcport::app {

// "    Transmit Error !   " in a one-row window. The key that aborted the transfer, still
// pending, is swallowed; the next key closes the window and stays pending for the next screen.
void ShowTransmitError(platform::Console& console);

// A framed window with the file's name and the system's reason; any key closes it.
void ShowFileError(platform::Console& console, const platform::FileError& error);

// A framed window with the device's path, the reason and what to do about it; any key closes it.
void ShowDeviceError(platform::Console& console, const platform::DeviceError& error);

}  // namespace calcport::app

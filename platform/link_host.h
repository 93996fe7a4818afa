// The two services of the host that the link's busy loops use: the pending-key test and a delay.
#pragma once

namespace calcport::platform {

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // True when a key is waiting; the key is not read.
  virtual bool KeyPending() = 0;
  virtual void DelayMs(int ms) = 0;
};

}  // namespace calcport::platform

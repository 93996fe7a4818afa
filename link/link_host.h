// The two services of the host that the link's busy loops use: the pending-key test and a delay.
#pragma once

namespace calcport::link {

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // True when a key is waiting; the key is not read.
  virtual bool KeyPending() = 0;
  virtual void DelayMs(int ms) = 0;
};

// The link's view of a console: anything with KeyPressed() and Delay(ms). The link layer stays
// below the terminal; whoever owns both binds them with this.
template <class Console>
class ConsoleLinkHost final : public LinkHost {
 public:
  explicit ConsoleLinkHost(Console& console) : console_(&console) {}
  bool KeyPending() override { return console_->KeyPressed(); }
  void DelayMs(int ms) override { console_->Delay(ms); }

 private:
  Console* console_;
};

}  // namespace calcport::link

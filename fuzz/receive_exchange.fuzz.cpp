// Fuzzes the receive exchange: the program's side of a receive fed calculator bytes through a
// Graph Link UART in memory, in group or single-file mode, in a scratch working directory. When
// the bytes run out the link sees a key, as if the user gave up on a silent calculator.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "link/link.h"
#include "link/link_host.h"
#include "platform/os/errors.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/port_uart.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/text_screen.h"
#include "receive/receive.h"

namespace {

using namespace calcport;

// The calculator's end of the cable: every fuzz byte arrives once the port is set up; what the
// program sends goes nowhere. Like a serial device it has a descriptor that a wait can sleep on;
// one that always polls ready, since every byte is there from the start. A wait then asks for
// the key at its first look, as it does on a serial device, instead of looking at an empty
// register a thousand times first.
class FuzzUart : public ports::UartRegisters {
 public:
  explicit FuzzUart(int readyFd) : readyFd_(readyFd) {}
  void Arm(std::span<const uint8_t> bytes) { bytes_ = bytes; }
  bool Drained() const { return bytes_.empty(); }
  ports::PollTarget WakeOn(ports::UartWait what) override {
    return {readyFd_, what != ports::UartWait::DataReady};
  }
  // Runs of bytes go at once, as a serial device reads and writes them, rather than through the
  // registers a byte at a time.
  size_t ReceiveBytes(std::span<uint8_t> out) override {
    const size_t n = std::min(out.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, out.begin());
    bytes_ = bytes_.subspan(n);
    return n;
  }
  size_t SendBytes(std::span<const uint8_t> bytes) override { return bytes.size(); }

 protected:
  void ApplyLineSettings(uint32_t, uint8_t) override {}
  void SetModemLines(bool, bool) override {}
  uint8_t ModemInputs() override { return ports::kMsrCts | ports::kMsrDsr; }
  void Transmit(uint8_t) override {}
  bool TransmitterEmpty() override { return true; }
  bool DataReady() override { return !bytes_.empty(); }
  uint8_t ReceiveData() override {
    const uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }

 private:
  int readyFd_;
  std::span<const uint8_t> bytes_;
};

// A key is pending once the calculator has nothing more to say.
class DrainedHost : public link::LinkHost {
 public:
  explicit DrainedHost(const FuzzUart& uart) : uart_(&uart) {}
  bool KeyPending() override { return uart_->Drained(); }
  void DelayMs(int) override {}

 private:
  const FuzzUart* uart_;
};

// The user at the screen: nothing is shown, no key comes while the program only looks for one,
// and a wait for a key gets a space at once, so that a notice closes as soon as it shows.
class KeyOnWait : public terminal::NullTerminal {
 public:
  bool NextEvent(terminal::InputEvent& event, int timeoutMs) override {
    if (timeoutMs >= 0) return false;
    event = terminal::KeyEvent::Char(' ');
    return true;
  }
};

std::filesystem::path g_scratch;
// The scratch directory, open for listing it after every input.
DIR* g_listing = nullptr;
int g_readyFd = -1;

// A directory in memory when the machine has one: every run creates and removes a few files,
// and on a disk file system each new inode costs more as the removed ones pile up (ext4 looks
// through the recently deleted ones for every create), until file creation is most of a run.
std::filesystem::path ScratchParent() {
  const std::filesystem::path memory = "/dev/shm";
  std::error_code ec;
  if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK | X_OK) == 0)
    return memory;
  return std::filesystem::temp_directory_path();
}

// Empties the scratch directory for the next input. The receive writes files only; anything
// else would be a fault worth a look, and goes too.
void RemoveWhatWasStored() {
  ::rewinddir(g_listing);
  while (const dirent* entry = ::readdir(g_listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(::dirfd(g_listing), entry->d_name, 0) != 0)
      std::filesystem::remove_all(g_scratch / name);
  }
}

}  // namespace

// Every variable of an input is several allocations; recording the stack of each costs the
// address sanitizer about a quarter of a run. A fault is still reported with the stack of the
// access that made it; rerun the input with ASAN_OPTIONS=malloc_context_size=30 to see where
// the memory was allocated and freed as well.
extern "C" const char* __asan_default_options() { return "malloc_context_size=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (ScratchParent() / "calcport-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  g_scratch = pattern;
  g_readyFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (g_readyFd < 0) std::abort();
  if (::chdir(g_scratch.c_str()) != 0) std::abort();
  g_listing = ::opendir(g_scratch.c_str());
  if (!g_listing) std::abort();
  std::atexit([] {
    ::closedir(g_listing);
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool toGroupFile = data[0] & 1;

  auto device = std::make_unique<FuzzUart>(g_readyFd);
  FuzzUart& uart = *device;
  ports::IoBus bus;
  bus.AttachCom(0, std::move(device));
  DrainedHost host(uart);
  link::Link link(bus, host);
  link.PortType = 6;  // Graph Link on COM1
  link::SetupPort(link);
  uart.Arm(std::span<const uint8_t>(data + 1, size - 1));

  // One console for every input, its screen blank again for each; it keeps nothing else from
  // one receive to the next.
  static KeyOnWait user;
  static terminal::Console console(user);
  static const terminal::TextScreen blank;
  console.Screen() = blank;
  try {
    receive::ReceiveVariables(link, console, "group", toGroupFile);
  } catch (const os::FileError&) {
    // A variable name the file system refuses ends the receive with that error; no more.
  }
  RemoveWhatWasStored();
  return 0;
}

// The port backends: the I/O bus, the serial device over a real pseudo-terminal (and one that
// hangs up, and one that another program holds), the parallel device's errors, direct port
// access refused, and the virtual two-wire cable file.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/os/errors.h"
#include "platform/os/posix.h"
#include "platform/ports/direct_io.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/parallel_device.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "platform/ports/wire_cable.h"

namespace calcport::ports {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-port-XXXXXX").string();
    path_ = std::filesystem::path(::mkdtemp(pattern.data())) / "work";
    std::filesystem::create_directory(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_.parent_path()); }
  std::string operator/(const char* name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A pseudo-terminal: the test holds the master, the device under test opens the slave.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::ptsname(master);
  }
  ~Pty() { HangUp(); }
  // Closing the master hangs the slave up, as unplugging a USB serial adapter does.
  void HangUp() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  int master;
  std::string slave;
};

class Register : public RegisterDevice {
 public:
  uint8_t Read(uint16_t offset) override { return static_cast<uint8_t>(0x40 + offset); }
  void Write(uint16_t offset, uint8_t value) override { writes.emplace_back(offset, value); }
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

TEST(IoBus, RoutesThePortWindowsAndLeavesTheRestEmpty) {
  IoBus bus;
  auto com2 = std::make_unique<Register>();
  auto lpt = std::make_unique<Register>();
  Register* com2Seen = com2.get();
  bus.AttachCom(1, std::move(com2));
  bus.AttachLpt(std::move(lpt));
  EXPECT_EQ(bus.In(0x2F8), 0x40);
  EXPECT_EQ(bus.In(0x2FF), 0x47);
  EXPECT_EQ(bus.In(0x378), 0x40);
  EXPECT_EQ(bus.In(0x379), 0x41);
  for (uint16_t empty : std::initializer_list<uint16_t>{0x2F7, 0x300, 0x3F8, 0x37A, 0x80, 0xFFFF}) EXPECT_EQ(bus.In(empty), 0xFF) << empty;
  bus.Out(0x2FC, 3);
  bus.Out(0x3FC, 3);  // nothing on COM1: dropped
  EXPECT_THAT(com2Seen->writes, ::testing::ElementsAre(std::pair<uint16_t, uint8_t>{4, 3}));
}

TEST(SerialDevice, EmulatesTheUartOverAPseudoTerminal) {
  Pty pty;
  SerialDevice uart(pty.slave);
  EXPECT_FALSE(uart.IsOpen());  // opened when first touched
  uart.Write(3, 0x83);
  uart.Write(0, 0x0C);
  uart.Write(1, 0x00);
  uart.Write(3, 0x03);
  EXPECT_TRUE(uart.IsOpen());
  EXPECT_EQ(uart.Read(3), 0x03);
  uart.Write(4, 0x03);  // no modem lines on a pseudo-terminal: not an error
  EXPECT_FALSE(uart.HasModemLines());
  EXPECT_EQ(uart.Read(6) & 0x30, 0);

  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.master, &tio), 0);  // the master reports the slave's settings
  EXPECT_EQ(::cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

  EXPECT_EQ(uart.Read(5) & 0x61, 0x60);  // transmitter empty, nothing received
  uart.Write(0, 0x5A);
  uint8_t got = 0;
  ASSERT_EQ(::read(pty.master, &got, 1), 1);
  EXPECT_EQ(got, 0x5A);
  const uint8_t reply[2] = {0xA5, 0x00};
  ASSERT_EQ(::write(pty.master, reply, 2), 2);
  for (int i = 0; i < 1000 && !(uart.Read(5) & 1); ++i) ::usleep(1000);
  EXPECT_EQ(uart.Read(0), 0xA5);
  EXPECT_EQ(uart.Read(5) & 1, 1);
  EXPECT_EQ(uart.Read(0), 0x00);
  EXPECT_EQ(uart.Read(5) & 1, 0);
  EXPECT_EQ(uart.Read(0), 0x00);  // nothing new: the register holds its last byte
  uart.Write(7, 0x42);
  EXPECT_EQ(uart.Read(7), 0x42);
}

TEST(SerialDevice, ADeviceThatCannotBeOpenedNamesItselfAndIsTriedAgain) {
  TempDir dir;
  const std::string missing = dir / "ttyUSB9";
  SerialDevice uart(missing);
  try {
    uart.Read(6);
    FAIL() << "opened a missing device";
  } catch (const os::DeviceError& error) {
    EXPECT_EQ(error.Path(), missing);
    EXPECT_EQ(error.Reason(), std::strerror(ENOENT));
  }
  std::ofstream(missing) << "not a tty";
  EXPECT_THROW(uart.Write(4, 3), os::DeviceError);  // tried again, now refused as no serial device
  EXPECT_FALSE(uart.IsOpen());
}

// Every way the link touches a serial device, after the device has hung up: each ends with the
// device's path and the reason instead of reading as a calculator that says nothing yet.
TEST(SerialDevice, AHangUpEndsEveryUseOfTheDeviceWithItsPathAndReason) {
  struct Case {
    const char* use;
    std::function<void(SerialDevice&)> touch;
    std::string reason;
  };
  const std::string hungUp = "hung up: unplugged, or its other side closed";
  const std::string ioError = std::strerror(EIO);
  const Case cases[] = {
      {"line status", [](SerialDevice& d) { d.Read(5); }, hungUp},
      {"receive buffer", [](SerialDevice& d) { d.Read(0); }, hungUp},
      {"bulk receive", [](SerialDevice& d) { uint8_t b[8]; d.ReceiveBytes(b); }, hungUp},
      {"transmit register", [](SerialDevice& d) { d.Write(0, 0x55); }, "cannot send: " + ioError},
      {"bulk send", [](SerialDevice& d) { const uint8_t b[2] = {1, 2}; d.SendBytes(b); },
       "cannot send: " + ioError},
      {"modem control", [](SerialDevice& d) { d.Write(4, 3); }, "cannot set DTR/RTS: " + ioError},
      {"modem status", [](SerialDevice& d) { d.Read(6); }, "cannot read CTS/DSR: " + ioError},
  };
  for (const Case& c : cases) {
    Pty pty;
    SerialDevice uart(pty.slave);
    uart.Read(3);  // opened
    pty.HangUp();
    try {
      c.touch(uart);
      ADD_FAILURE() << c.use << ": no error after the hang-up";
    } catch (const os::DeviceError& error) {
      EXPECT_EQ(error.Path(), pty.slave) << c.use;
      EXPECT_EQ(error.Reason(), c.reason) << c.use;
      EXPECT_THAT(error.Hint(), ::testing::HasSubstr("plugged in")) << c.use;
    }
    EXPECT_FALSE(uart.IsOpen()) << c.use;
  }
}

TEST(SerialDevice, IsLockedWhileOpenSoThatASecondOpeningIsToldItIsInUse) {
  Pty pty;
  auto first = std::make_unique<SerialDevice>(pty.slave);
  first->Write(4, 3);
  SerialDevice second(pty.slave);
  try {
    second.Read(5);
    FAIL() << "opened a device that is in use";
  } catch (const os::DeviceError& error) {
    EXPECT_TRUE(error.IsInUse());
    EXPECT_EQ(std::string(error.what()), pty.slave + " is in use by another program");
  }
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(first->IsOpen());
  first.reset();  // closed, and the lock with it
  EXPECT_EQ(second.Read(5) & 0x61, 0x60);
}

TEST(ParallelDevice, ADeviceLockedByAnotherProgramIsInUse) {
  TempDir dir;
  const std::string path = dir / "parport0";
  std::ofstream{path};
  os::UniqueFd other = os::OpenFile(path, O_RDONLY);
  ASSERT_TRUE(os::TryLockExclusive(other.Get()));
  ParallelDevice port(path);
  try {
    port.Write(0, 3);
    FAIL() << "took a port that another program holds";
  } catch (const os::DeviceError& error) {
    EXPECT_TRUE(error.IsInUse());
    EXPECT_EQ(std::string(error.what()), path + " is in use by another program");
  }
}

// Runs `body` in a child process that has given up the capability of direct port access
// (CAP_SYS_RAWIO), and returns what it wrote to the descriptor it is given.
std::string InChildWithoutPortAccess(const std::function<void(int)>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0) ::_exit(2);
    constexpr uint32_t kRawIo = 1u << CAP_SYS_RAWIO;  // in the first word: capability 17
    caps[0].effective &= ~kRawIo;
    caps[0].permitted &= ~kRawIo;
    caps[0].inheritable &= ~kRawIo;
    if (::syscall(SYS_capset, &header, caps) != 0) ::_exit(3);
    body(out[1]);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "child ended with status " + std::to_string(status);
  return text;
}

// The bus as the program builds it for "io" on every port. Without the privilege each window's
// first register access is refused with the window's addresses, the access after a refusal asks
// again, and an address outside every window never reaches the ports.
TEST(DirectIoDevice, WithoutThePrivilegeEachPortWindowIsRefusedByItsAddresses) {
  struct Case {
    uint16_t address;
    bool write;
    const char* expected;  // what the access gave
  };
  // Accesses that would change nothing on a real port, should a refusal ever fail to come:
  // line status and scratch registers, the parallel data and status read.
  const Case cases[] = {
      {0x3FD, false, "refused: I/O ports 0x3F8-0x3FF"}, {0x3FF, true, "refused: I/O ports 0x3F8-0x3FF"},
      {0x2FF, true, "refused: I/O ports 0x2F8-0x2FF"},  {0x3ED, false, "refused: I/O ports 0x3E8-0x3EF"},
      {0x2EF, false, "refused: I/O ports 0x2E8-0x2EF"}, {0x378, false, "refused: I/O ports 0x378-0x379"},
      {0x379, false, "refused: I/O ports 0x378-0x379"}, {0x37A, false, "0xFF"},
      {0x3F7, false, "0xFF"},                           {0x80, true, "dropped"},
  };
  const std::string seen = InChildWithoutPortAccess([&](int out) {
    IoBus bus;
    for (int i = 0; i < 4; ++i)
      bus.AttachCom(i, std::make_unique<DirectIoDevice>(kComPortBase[i], kComPortRegisters));
    bus.AttachLpt(std::make_unique<DirectIoDevice>(kLptPortBase, kLptPortRegisters));
    std::string text;
    for (int attempt = 0; attempt < 2; ++attempt) {
      for (const Case& c : cases) {
        try {
          if (c.write) {
            bus.Out(c.address, 3);
            text += "dropped";
          } else {
            char value[8];
            std::snprintf(value, sizeof value, "0x%02X", bus.In(c.address));
            text += value;
          }
        } catch (const os::DeviceError& error) {
          text += "refused: " + error.Path() + "; " + error.Reason() + "; " + error.Hint();
        }
        text += "\n";
      }
    }
    [[maybe_unused]] const ssize_t n = ::write(out, text.data(), text.size());
  });
  // Refused for the missing capability, or by a kernel that offers no port access at all.
  const std::string reasons[][2] = {
      {std::strerror(EPERM), "Direct port access needs root (or CAP_SYS_RAWIO); otherwise give "
                             "the port's device path instead of io."},
      {std::strerror(ENOSYS), "This kernel offers no direct port access; give the port's device "
                              "path instead of io."}};
  bool matched = false;
  for (const auto& [reason, hint] : reasons) {
    std::string expected;
    for (int attempt = 0; attempt < 2; ++attempt)
      for (const Case& c : cases)
        expected += c.expected +
                    (std::string(c.expected).starts_with("refused") ? "; " + reason + "; " + hint : "") +
                    "\n";
    matched = matched || seen == expected;
  }
  EXPECT_TRUE(matched) << seen;
}

TEST(ParallelDevice, ADeviceThatCannotBeOpenedNamesItself) {
  TempDir dir;
  ParallelDevice port(dir / "parport7");
  try {
    port.Write(0, 3);
    FAIL() << "opened a missing device";
  } catch (const os::DeviceError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("parport7"));
  }
}

TEST(WireCableFile, TheFirstEndCreatesItWithBothLinesReleased) {
  TempDir dir;
  const std::string path = dir / "cable";
  auto pc = WireCableFile::Open(path);
  auto calc = WireCableFile::Open(path);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x03\x03", 2));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no leftovers

  // Each end writes only its own byte; the level is the AND; the PC reads crossed.
  pc->Drive(CableEnd::Pc, 2);  // line A pulled
  EXPECT_EQ(calc->Read(CableEnd::Calculator), 2);
  EXPECT_EQ(pc->Read(CableEnd::Pc), 1);
  calc->Drive(CableEnd::Calculator, 1);  // line B pulled too
  EXPECT_EQ(pc->Read(CableEnd::Pc), 0);
  pc->Drive(CableEnd::Pc, 3);
  EXPECT_EQ(pc->Read(CableEnd::Pc), 2);  // line B low is input bit 0
  EXPECT_EQ(calc->Read(CableEnd::Calculator), 1);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), std::string("\x03\x01", 2));
}

TEST(WireCableFile, RefusesAnythingButATwoByteFile) {
  TempDir dir;
  const std::string big = dir / "notes.txt";
  std::ofstream(big) << "precious";
  EXPECT_THROW(WireCableFile::Open(big), os::DeviceError);
  std::ifstream in(big);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_THROW(WireCableFile::Open(dir.Path().string()), os::DeviceError);
  const std::string empty = dir / "empty";
  std::ofstream{empty};
  auto cable = WireCableFile::Open(empty);  // made by an end that writes after creating
  EXPECT_EQ(cable->Levels(), 3);
}

TEST(CablePorts, SerialAndParallelRegistersDriveAndReadTheLines) {
  MemoryCable cable;
  CableSerialPort serial([&]() -> TwoWireCable& { return cable; });
  CableParallelPort parallel([&]() -> TwoWireCable& { return cable; });
  serial.Write(4, 0x01);  // DTR on, RTS off: line B pulled
  EXPECT_EQ(cable.Read(CableEnd::Calculator), 1);
  EXPECT_EQ(serial.Read(6) & 0x30, 0x20);  // CTS (line B) low, DSR (line A) high
  serial.Write(4, 0x03);
  parallel.Write(0, 0x02);  // data bit 0 low: line A pulled
  EXPECT_EQ(cable.Read(CableEnd::Calculator), 2);
  EXPECT_EQ(parallel.Read(1) & 0x30, 0x10);  // line A comes back on 0x20
  EXPECT_EQ(serial.Read(5) & 0x61, 0x60);    // no byte path: always empty, never data
}

// The status registers the two-wire waits read straight give what the bus gives at their
// addresses, delta bits of the modem status included, whichever way they were read last.
TEST(CablePorts, TheStatusReadStraightIsTheRegisterOnTheBus) {
  MemoryCable cable;
  IoBus bus;
  bus.AttachCom(0, std::make_unique<CableSerialPort>([&]() -> TwoWireCable& { return cable; }));
  bus.AttachLpt(std::make_unique<CableParallelPort>([&]() -> TwoWireCable& { return cable; }));
  const uint16_t msr = kComPortBase[0] + kUartMsr;
  StatusInputs* serial = bus.DirectStatus(msr);
  StatusInputs* parallel = bus.DirectStatus(kLptStatus);
  ASSERT_NE(serial, nullptr);
  ASSERT_NE(parallel, nullptr);
  for (const uint16_t address : {uint16_t(kComPortBase[0] + kUartMcr), kLptData, kComPortBase[1]})
    EXPECT_EQ(bus.DirectStatus(address), nullptr) << address;

  struct Case {
    uint8_t calculator;  // what the calculator end drives
    bool straightFirst;  // which read comes first: it sees the change, the other one does not
  };
  for (const Case c : {Case{1, true}, Case{0, false}, Case{2, true}, Case{3, true}, Case{3, false}}) {
    cable.Drive(CableEnd::Calculator, c.calculator);
    const uint8_t first = c.straightFirst ? serial->Look() : bus.In(msr);
    const uint8_t second = c.straightFirst ? bus.In(msr) : serial->Look();
    EXPECT_EQ(second, first & 0xF0) << int(c.calculator);  // no change since the first read
    EXPECT_EQ(parallel->Look(), bus.In(kLptStatus)) << int(c.calculator);
    EXPECT_EQ(first & 0x30, (cable.Read(CableEnd::Pc) & 3) << 4) << int(c.calculator);
  }
  cable.Drive(CableEnd::Calculator, 2);
  EXPECT_EQ(serial->Look(), 0x10 | 0x02);  // line A low: DSR off, and it changed
}

TEST(CablePorts, AMissingCableFileIsCreatedWhenFirstTouched) {
  TempDir dir;
  const std::string path = dir / "sub-missing" ;
  CableSerialPort serial(OpenCableFileOnUse(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  serial.Write(4, 3);
  EXPECT_TRUE(std::filesystem::exists(path));
  CableSerialPort nowhere(OpenCableFileOnUse(dir / "no/such/dir/cable"));
  EXPECT_THROW(nowhere.Read(6), os::DeviceError);
}

}  // namespace
}  // namespace calcport::ports

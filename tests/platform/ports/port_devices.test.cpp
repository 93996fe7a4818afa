// The port backends: the I/O bus, the serial device over a real pseudo-terminal, the parallel
// device's errors and the virtual two-wire cable file.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/os/errors.h"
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
  ~Pty() { ::close(master); }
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

  const int slave = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  ::close(slave);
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

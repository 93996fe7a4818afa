// Port options and the I/O bus factory.
#include "app/port_options.h"

#include <filesystem>
#include <system_error>

#include "platform/ports/direct_io.h"
#include "platform/os/errors.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/parallel_device.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "sim/virtual_port.h"

namespace calcport::app {
namespace {

// Turns the port arguments of the command line into strings held in PortOptions, then builds an
// I/O bus from those strings. Parsing checks the form of each value and keeps it as text; the
// factory reads the same prefixes again to choose the device class. The factory relies on that
// earlier check, so options filled in by other means must hold values that would pass it.
constexpr const char* kDirectIo = "io";
constexpr const char* kWirePrefix = "wire:";
constexpr const char* kSimPrefix = "sim:";

// Returns nullopt for an acceptable value, otherwise the message to show. Text that matches no
// prefix passes as a device path, and whether that path exists is not tested here.
std::optional<std::string> CheckDevice(const std::string& option, const std::string& value) {
  // Reached with "--com1=" or an empty quoted argument.
  if (value.empty()) return "option '" + option + "' needs a device";
  if (value.starts_with(kWirePrefix) && value.size() == 5)
    return "option '" + option + "': 'wire:' needs the path of a cable file";
  // The 4 skips "sim:", so "sim:ti85" is looked up as "ti85".
  if (value.starts_with(kSimPrefix) && !sim::ParseModel(value.substr(4)))
    return "option '" + option + "': unknown calculator model '" + value.substr(4) +
           "' (ti82, ti85 or ti92)";
  return std::nullopt;
}

}  // namespace

// Stops at the first error. args is then unchanged, but out keeps what earlier options had already
// stored.
std::optional<std::string> ParsePortOptions(std::vector<std::string>& args, PortOptions& out) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> value;
    // Splits at the first '=' only, so "--com1=wire:a=b" gives the option "--com1" and the value
    // "wire:a=b".
    if (const size_t eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
      value = option.substr(eq + 1);
      option.resize(eq);
    }
    std::string* target = nullptr;
    enum { kDevice, kModel, kFolder } kind = kDevice;
    // The exact length keeps "--com10" out; '1' to '4' become indexes 0 to 3.
    if (option.size() == 6 && option.starts_with("--com") && option[5] >= '1' && option[5] <= '4') {
      target = &out.com[static_cast<size_t>(option[5] - '1')];
    } else if (option == "--lpt") {
      target = &out.lpt;
    } else if (option == "--virtual") {
      kind = kModel;
    } else if (option == "--sim-dir") {
      target = &out.simDir;
      kind = kFolder;
    } else {
      // Pushes the original argument, since option may have lost its "=VALUE" part above.
      rest.push_back(args[i]);
      continue;
    }
    if (!value) {
      // The next argument is taken as the value even if it begins with "--".
      if (i + 1 >= args.size()) {
        // Indexed by kind, so the order must match the enum.
        static constexpr const char* kWhat[] = {"a device (a path, io, wire:PATH or sim:MODEL)",
                                                "a model (ti82, ti85 or ti92)", "a folder"};
        return "option '" + option + "' needs " + kWhat[kind];
      }
      value = args[++i];
    }
    switch (kind) {
      case kDevice:
        if (auto error = CheckDevice(option, *value)) return error;
        *target = *value;
        break;
      case kModel:
        if (!sim::ParseModel(*value))
          return "option '--virtual': unknown calculator model '" + *value + "' (ti82, ti85 or ti92)";
        // Overwrites the five ports, so order counts: "--virtual ti85 --com2 io" leaves COM2 on
        // io, while the reverse order puts ti85 there too.
        for (std::string& com : out.com) com = kSimPrefix + *value;
        out.lpt = kSimPrefix + *value;
        break;
      case kFolder:
        if (value->empty()) return "option '--sim-dir' needs a folder";
        *target = *value;
        break;
    }
  }
  args = std::move(rest);
  return std::nullopt;
}

// The defaults named here repeat those in PortOptions and must be changed together with them.
std::string PortOptionsHelp() {
  return "  --com1 DEV ... --com4 DEV\n"
         "                      what is on COM1 to COM4: a serial device (default /dev/ttyS0\n"
         "                      to /dev/ttyS3), io (direct port access: root, x86 only),\n"
         "                      wire:PATH (a virtual two-wire cable file) or sim:MODEL\n"
         "  --lpt DEV           the parallel port: a ppdev device (default /dev/parport0),\n"
         "                      io, wire:PATH or sim:MODEL\n"
         "  --virtual MODEL     the built-in virtual calculator (ti82, ti85 or ti92) on every\n"
         "                      port, to try Calcport without a calculator\n"
         "  --sim-dir DIR       the built-in calculator's memory folder: it sends the\n"
         "                      variables kept there and writes there what it receives\n";
}

std::unique_ptr<ports::PortIo> MakePortIo(const PortOptions& options) {
  std::optional<std::filesystem::path> folder;
  if (!options.simDir.empty()) {
    folder = options.simDir;
    std::error_code error;
    // A folder that already exists is not an error. This runs whenever a folder is given, even if
    // no port uses the calculator.
    std::filesystem::create_directories(*folder, error);
    if (error) throw os::FileError(options.simDir, error.message());
  }
  // Each call makes a separate calculator, so two sim ports share no calculator object, only the
  // folder. The model is dereferenced unchecked because parsing has already accepted it.
  auto virtualCalculator = [&](const std::string& value) {
    return std::make_shared<sim::VirtualCalculator>(*sim::ParseModel(value.substr(4)), folder);
  };

  auto bus = std::make_unique<ports::IoBus>();
  for (int i = 0; i < 4; ++i) {
    const std::string& value = options.com[static_cast<size_t>(i)];
    std::unique_ptr<ports::RegisterDevice> device;
    // Only the exact text "io" selects direct access; "./io" falls through to the last branch as a
    // device path.
    if (value == kDirectIo)
      device = std::make_unique<ports::DirectIoDevice>(ports::kComPortBase[i],
                                                          ports::kComPortRegisters);
    else if (value.starts_with(kWirePrefix))
      device = std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(value.substr(5)));
    else if (value.starts_with(kSimPrefix))
      device = sim::VirtualCalculator::SerialPort(virtualCalculator(value));
    else
      device = std::make_unique<ports::SerialDevice>(value);
    bus->AttachCom(i, std::move(device));
  }
  // Same choice as for the COM ports, with the parallel classes.
  const std::string& lpt = options.lpt;
  std::unique_ptr<ports::RegisterDevice> device;
  if (lpt == kDirectIo)
    device = std::make_unique<ports::DirectIoDevice>(ports::kLptPortBase, ports::kLptPortRegisters);
  else if (lpt.starts_with(kWirePrefix))
    device = std::make_unique<ports::CableParallelPort>(ports::OpenCableFileOnUse(lpt.substr(5)));
  else if (lpt.starts_with(kSimPrefix))
    device = sim::VirtualCalculator::ParallelPort(virtualCalculator(lpt));
  else
    device = std::make_unique<ports::ParallelDevice>(lpt);
  bus->AttachLpt(std::move(device));
  return bus;
}

}  // namespace calcport::app

// Port options and the I/O bus factory.
#include "config/port_options.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <CLI/CLI.hpp>

#include "platform/os/errors.h"
#include "platform/ports/direct_io.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/parallel_device.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "sim/model.h"
#include "sim/virtual_port.h"

namespace calcport::config {
namespace {

// Carries the port choices from the command line to a working I/O bus. AddPortOptions binds the
// options to a PortArguments and has each value checked during parsing, Resolve merges the result
// with the defaults, and MakePortIo picks a device for each port by the prefix of its text.
// ParseSim is shared by the checks, the wording and the factory; the factory relies on the checks
// having accepted the value.
constexpr const char* kDirectIo = "io";
constexpr const char* kWirePrefix = "wire:";
constexpr const char* kSimPrefix = "sim:";

// The comma belongs to the prefix because ParseSim keeps it when it cuts the option off the model
// name.
constexpr const char* kLookEvery = ",look-every=";
// The longest look interval and settle time taken, in microseconds: a tenth of a second.
constexpr unsigned long kLongestUs = 100'000;

// A number of microseconds from 0 to kLongestUs, or nothing.
std::optional<unsigned> Microseconds(const std::string& text) {
  // The digits-only test keeps out signs and spaces, which std::stoul would accept. Six digits are
  // enough for the limit of 100000 and keep std::stoul from overflowing.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
    return std::nullopt;
  const unsigned long us = std::stoul(text);
  if (us > kLongestUs) return std::nullopt;
  return static_cast<unsigned>(us);
}

// The built-in calculator as "MODEL" or "MODEL,look-every=US".
struct SimChoice {
  std::optional<sim::Model> model;
  // Zero when no option was given, empty when one was given but is malformed; CheckModel tells the
  // two apart this way.
  std::optional<unsigned> lookEveryUs = 0;
  std::string modelName;
};

// Splits at the first comma: "MODEL,look-every=250" gives the name "MODEL" and the option
// ",look-every=250", whose tail "250" becomes the interval. With no comma the whole text is the
// name. Nothing is reported here; an unknown model or a bad option leaves its optional empty for
// the caller to test.
SimChoice ParseSim(const std::string& value) {
  SimChoice choice;
  const size_t comma = value.find(',');
  choice.modelName = value.substr(0, comma);
  choice.model = sim::ParseModel(choice.modelName);
  if (comma != std::string::npos) {
    const std::string option = value.substr(comma);
    const std::string_view prefix = kLookEvery;
    choice.lookEveryUs =
        option.starts_with(prefix) ? Microseconds(option.substr(prefix.size())) : std::nullopt;
  }
  return choice;
}

// An empty result means the value is accepted. The interval can only be missing if there was a
// comma, so the text after the model name is exactly the rejected option.
std::string CheckModel(const std::string& value) {
  const SimChoice choice = ParseSim(value);
  if (!choice.model) return "unknown calculator model '" + choice.modelName + "' (" + sim::ModelOptions() + ")";
  if (!choice.lookEveryUs)
    return "'" + value.substr(choice.modelName.size()) + "' is not ,look-every=US with US from 0 to " +
           std::to_string(kLongestUs);
  return {};
}

// Checks the form only: a plain path is accepted without looking at the file system, so a missing
// device does not show up here.
std::string CheckDevice(const std::string& value) {
  if (value.empty()) return "needs a device (a path, io, wire:PATH or sim:MODEL[,look-every=US])";
  if (value == kWirePrefix) return "'wire:' needs the path of a cable file";
  if (value.starts_with(kSimPrefix)) return CheckModel(value.substr(4));
  return {};
}

// CLI11 takes an empty string from a validator as success and any other text as the error message.
const CLI::Validator kDevice([](std::string& value) { return CheckDevice(value); }, "");
const CLI::Validator kModel([](std::string& value) { return CheckModel(value); }, "");
const CLI::Validator kSettle(
    [](std::string& value) {
      return Microseconds(value) ? std::string()
                                 : "needs microseconds from 0 to " + std::to_string(kLongestUs);
    },
    "");
const CLI::Validator kFolder(
    [](std::string& value) { return value.empty() ? std::string("needs a folder") : std::string(); },
    "");

}  // namespace

// The virtual model fills every port first, then the ports named on their own overwrite it: a
// virtual model together with a device for COM2 leaves COM1, COM3, COM4 and the parallel port
// simulated. An empty argument means "not given" and keeps what is already there.
PortOptions PortArguments::Resolve() const {
  PortOptions options;
  if (!virtualModel.empty()) {
    for (std::string& port : options.com) port = kSimPrefix + virtualModel;
    options.lpt = kSimPrefix + virtualModel;
  }
  for (size_t i = 0; i < com.size(); ++i)
    if (!com[i].empty()) options.com[i] = com[i];
  if (!lpt.empty()) options.lpt = lpt;
  options.simDir = simDir;
  options.settleUs = settleUs;
  return options;
}

// The options hold references into `out`, which must stay alive and in place until the command
// line has been parsed.
void AddPortOptions(CLI::App& app, PortArguments& out) {
  const std::string group = "Ports";
  for (size_t i = 0; i < out.com.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    app.add_option("--com" + n, out.com[i],
                   "Device on COM" + n + " (default /dev/ttyS" + std::to_string(i) + ")")
        ->type_name("DEV")
        ->check(kDevice)
        ->group(group);
  }
  app.add_option("--lpt", out.lpt,
                 "Device on the parallel port (default /dev/parport0)")
      ->type_name("DEV")
      ->check(kDevice)
      ->group(group);
  app.add_option("--virtual", out.virtualModel,
                 "The built-in calculator (" + sim::ModelOptions() +
                     ", also MODEL,look-every=US) on every port not named on its own")
      ->type_name("MODEL")
      ->check(kModel)
      ->group(group);
  app.add_option("--sim-dir", out.simDir,
                 "The built-in calculator's memory: what it sends and receives")
      ->type_name("DIR")
      ->check(kFolder)
      ->group(group);
  app.add_option("--settle", out.settleUs,
                 "Two-wire cables: keep both lines released US microseconds when turning from "
                 "receiving to sending, so that the calculator sees its last bit answered "
                 "(default " + std::to_string(link::kDefaultSettle.count()) + ")")
      ->type_name("US")
      ->check(kSettle)
      ->group(group);
}

std::string DeviceInWords(const std::string& value) {
  if (value == kDirectIo) return "direct port access";
  if (value.starts_with(kWirePrefix)) return "cable file " + value.substr(5);
  if (value.starts_with(kSimPrefix)) {
    const SimChoice choice = ParseSim(value.substr(4));
    // An unknown model falls through to the raw text below; a look interval is left out of the
    // wording.
    if (choice.model) return std::string("virtual ") + sim::ModelName(*choice.model);
  }
  return value;
}

std::string PortInWords(uint8_t portType, const PortOptions& options) {
  // As SetupPort takes it: 1-4 two-wire on COM1-COM4, 5 two-wire parallel, 6-9 Graph Link.
  const int type = portType >= 1 && portType <= 9 ? portType : 1;
  if (type == 5) return "two-wire cable on the parallel port (" + DeviceInWords(options.lpt) + ")";
  // Type 7 gives COM2, which is entry 1 of the device list; types 1 to 4 are the COM number
  // itself.
  const int com = type <= 4 ? type : type - 5;
  return std::string(type <= 4 ? "two-wire cable" : "Graph Link") + " on COM" +
         std::to_string(com) + " (" + DeviceInWords(options.com[static_cast<size_t>(com - 1)]) +
         ")";
}

// Builds the devices for the four COM ports and the parallel port and hands the bus to the caller.
// A folder that cannot be made absolute or created throws os::FileError before any device is
// built.
std::unique_ptr<ports::PortIo> MakePortIo(const PortOptions& options) {
  std::optional<std::filesystem::path> folder;
  if (!options.simDir.empty()) {
    // Held as an absolute path: the program changes its directory (the Option menu, receive
    // --dir), the calculator's memory stays where it was named.
    std::error_code error;
    folder = std::filesystem::absolute(options.simDir, error);
    if (!error) std::filesystem::create_directories(*folder, error);
    if (error) throw os::FileError(options.simDir, error.message());
  }
  // Each call makes a calculator of its own, so two ports with the same model share the memory
  // folder but not the object. Both optionals are dereferenced untested: the value must have
  // passed CheckDevice.
  auto virtualCalculator = [&](const std::string& value) {
    const SimChoice choice = ParseSim(value.substr(4));
    return std::make_shared<sim::VirtualCalculator>(*choice.model, folder, sim::Behaviour{},
                                                    std::chrono::microseconds(*choice.lookEveryUs));
  };

  auto bus = std::make_unique<ports::IoBus>();
  for (int i = 0; i < 4; ++i) {
    const std::string& value = options.com[static_cast<size_t>(i)];
    std::unique_ptr<ports::RegisterDevice> device;
    // Searches only the ports before this one; the end of that range means no match. With the same
    // path on COM1 and COM3, i = 2 finds entry 0 and COM3 shares COM1's device. The prefix tests
    // come first, so only plain paths are shared.
    const auto earlier = std::find(options.com.begin(), options.com.begin() + i, value);
    if (value == kDirectIo)
      device = std::make_unique<ports::DirectIoDevice>(ports::kComPortBase[i],
                                                          ports::kComPortRegisters);
    else if (value.starts_with(kWirePrefix))
      device = std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(value.substr(5)));
    else if (value.starts_with(kSimPrefix))
      device = sim::VirtualCalculator::SerialPort(virtualCalculator(value));
    else if (earlier != options.com.begin() + i)  // a device held once is not in use twice
      bus->ShareCom(i, static_cast<int>(earlier - options.com.begin()));
    else
      device = std::make_unique<ports::SerialDevice>(value);
    // Empty when the port was shared above, which leaves nothing to attach.
    if (device) bus->AttachCom(i, std::move(device));
  }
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
  // Unlike the COM ports there is no sharing here, so a device has been made in every branch.
  bus->AttachLpt(std::move(device));
  return bus;
}

}  // namespace calcport::config

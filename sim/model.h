// The calculator models the simulator plays, their machine ids and sample memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calcport::sim {

enum class Model : uint8_t { Ti82, Ti85, Ti92 };

// One variable in a calculator's memory: name in the calculator's character codes, type code,
// and the contents as the data packet carries them (for the TI-92 without its 6-byte prefix).
struct Variable {
  std::string name;
  uint8_t type = 0;
  std::vector<uint8_t> contents;
  bool operator==(const Variable&) const = default;
};

uint8_t MachineIdOf(Model model);
std::optional<Model> ModelFromMachineId(uint8_t machineId);
// "ti82", "ti85", "ti92" (any letter case).
std::optional<Model> ParseModel(std::string_view name);
const char* ModelName(Model model);  // "TI-85"

// A few variables of the kind each model holds: what the calculator has to send when nothing
// else was put into its memory.
std::vector<Variable> SampleVariables(Model model);

}  // namespace calcport::sim

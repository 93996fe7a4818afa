// The calculator models the simulator plays, their machine ids and sample memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packet/models.h"

namespace calcport::sim {

enum class Model : uint8_t { Ti82, Ti83, Ti83Plus, Ti85, Ti86, Ti89, Ti92, Ti92Plus, V200 };

// One variable in a calculator's memory: name in the calculator's character codes, type code,
// and the contents as the data packet carries them (for the 68k models without the 6 bytes in
// front of them).
struct Variable {
  std::string name;
  uint8_t type = 0;
  std::vector<uint8_t> contents;
  bool operator==(const Variable&) const = default;
};

// The model's line in the table of the link port's calculators: ids, layouts, types.
const packet::ModelInfo& InfoOf(Model model);
uint8_t MachineIdOf(Model model);  // on the packets the calculator sends
// 0x88 is told as the TI-92 Plus: a Voyage 200 sends the same.
std::optional<Model> ModelFromMachineId(uint8_t machineId);
// "ti82", "ti83", "ti83p" (or "ti84p"), "ti85", "ti86", "ti89" (or "ti89t"), "ti92", "ti92p",
// "v200", any letter case.
std::optional<Model> ParseModel(std::string_view name);
const char* ModelName(Model model);  // "TI-85"
// Every short name that ParseModel takes: "ti82, ti83, ti83p, ti84p, ..., v200".
std::string ModelOptions();
// Whether the model is one of the 68k calculators, whose data packets put four zero bytes and
// the size in front of the contents.
bool Is68k(Model model);

// A few variables of the kind each model holds: what the calculator has to send when nothing
// else was put into its memory.
std::vector<Variable> SampleVariables(Model model);

}  // namespace calcport::sim

// The set of enabled commands.
#include "ui/commands.h"

namespace calcport::ui {

// Applies the single-command Enable and Disable to lists and to ranges that include both ends. The
// results are joined with |=, which does not short-circuit, so each command is handled even after
// one has changed.
bool CommandSet::Enable(std::initializer_list<int> commands) {
  bool changed = false;
  for (int c : commands) changed |= Enable(c);
  return changed;
}

bool CommandSet::Disable(std::initializer_list<int> commands) {
  bool changed = false;
  for (int c : commands) changed |= Disable(c);
  return changed;
}

// A range whose first is above its last changes nothing and returns false.
bool CommandSet::EnableRange(int first, int last) {
  bool changed = false;
  for (int c = first; c <= last; ++c) changed |= Enable(c);
  return changed;
}

bool CommandSet::DisableRange(int first, int last) {
  bool changed = false;
  for (int c = first; c <= last; ++c) changed |= Disable(c);
  return changed;
}

}  // namespace calcport::ui

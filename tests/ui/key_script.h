// Key sequences written as text for scripted tests: plain characters are typed, and keys are
// named in braces with S-, C- and A- for Shift, Ctrl and Alt: "ab{Left}{S-End}{C-Ins}{C-q}y".
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/terminal/headless_terminal.h"

namespace calcport::ui::testing {

// Walks the script once and queues one terminal event for each plain character or braced key, so a
// whole sequence fits in one string. A braced name first loses its modifier prefixes; what remains
// is either one character to type or a name looked up in a fixed, case-sensitive table. An
// unclosed brace or an unknown name throws std::invalid_argument, and the events before it stay
// queued.
inline void PushKeys(terminal::HeadlessTerminal& term, std::string_view script) {
  using terminal::Key;
  static const std::map<std::string, Key> kNames = {
      {"Left", Key::Left},   {"Right", Key::Right}, {"Up", Key::Up},       {"Down", Key::Down},
      {"Home", Key::Home},   {"End", Key::End},     {"PgUp", Key::PgUp},   {"PgDn", Key::PgDn},
      {"Ins", Key::Ins},     {"Del", Key::Del},     {"Enter", Key::Enter}, {"Tab", Key::Tab},
      {"Bksp", Key::Backspace}, {"Esc", Key::Esc},  {"F2", Key::F2},       {"F3", Key::F3},
      {"F5", Key::F5},       {"F6", Key::F6},       {"F10", Key::F10}};
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      term.PushChar(static_cast<uint8_t>(script[i]));
      continue;
    }
    const size_t close = script.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
    std::string name(script.substr(i + 1, close - i - 1));
    i = close;
    uint8_t mods = terminal::kNoModifier;
    // Needing more than two characters keeps a final "-" as the key: "{C--}" becomes "-" with
    // Ctrl.
    while (name.size() > 2 && name[1] == '-') {
      if (name[0] == 'S') mods |= terminal::kShift;
      else if (name[0] == 'C') mods |= terminal::kCtrl;
      else if (name[0] == 'A') mods |= terminal::kAlt;
      name.erase(0, 2);
    }
    // This is also how a brace is typed: "{{}" gives "{".
    if (name.size() == 1) {
      term.PushChar(static_cast<uint8_t>(name[0]), mods);
      continue;
    }
    const auto it = kNames.find(name);
    if (it == kNames.end()) throw std::invalid_argument("unknown key " + name);
    term.PushKey(it->second, mods);
  }
}

}  // namespace calcport::ui::testing

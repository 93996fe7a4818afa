// The items of menus: commands with an optional shortcut key, submenus and separator lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/keys.h"

namespace calcport::ui {

struct MenuItem {
  std::string text;  // "~N~ew": the letter between tildes chooses it; empty for a separator
  int command = 0;
  std::optional<terminal::KeyEvent> key;  // works while the menu is closed too
  std::string keyText;                    // shown right-aligned: "Alt+X", "F3"
  std::vector<MenuItem> submenu;

  static MenuItem Command(std::string text, int command,
                          std::optional<terminal::KeyEvent> key = std::nullopt,
                          std::string keyText = {}) {
    return {std::move(text), command, key, std::move(keyText), {}};
  }
  static MenuItem Submenu(std::string text, std::vector<MenuItem> items) {
    return {std::move(text), 0, std::nullopt, {}, std::move(items)};
  }
  static MenuItem Separator() { return {}; }

  bool IsSeparator() const { return text.empty(); }
  bool IsSubmenu() const { return !submenu.empty(); }
};

}  // namespace calcport::ui

// Key, mouse and resize events from the terminal, the text form of keys ("Alt+F3") and their
// DOS byte view (0 followed by the PC scan code).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace calcport::terminal {

// Keys that are not printable characters. Printable keys carry their CP437 byte in KeyEvent::ch.
enum class Key : uint8_t {
  None,
  Char,  // a printable character (or a control character such as Ctrl+A) in `ch`
  Enter, Esc, Backspace, Tab,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

enum Modifier : uint8_t { kNoModifier = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// A key with its modifiers: a value that menus and key tables can compare, sort and show.
// Ctrl and Alt with a letter carry the lower-case letter (Ctrl+C is Char('c', kCtrl)).
struct KeyEvent {
  Key key = Key::None;
  uint8_t ch = 0;             // for Key::Char: the CP437 byte
  uint8_t modifiers = kNoModifier;

  static KeyEvent Of(Key k, uint8_t mods = kNoModifier) { return {k, 0, mods}; }
  static KeyEvent Char(uint8_t c, uint8_t mods = kNoModifier) { return {Key::Char, c, mods}; }
  auto operator<=>(const KeyEvent&) const = default;
};

// The text form of a key as menus show it: the modifiers in the order Ctrl, Alt, Shift, then the
// key ("Ctrl+F5", "Alt+X", "Shift+Del", "F10", "Enter", "Space"). A letter with Ctrl or Alt is
// written in upper case, with Shift when it is a capital ("Alt+Shift+X"); a character outside
// printable ASCII as its code ("0x82").
std::string KeyText(const KeyEvent& event);
// The key a text form names, in any letter case for the names; nothing for a text that names no
// key. KeyText's output parses back to the same key.
std::optional<KeyEvent> ParseKeyText(std::string_view text);

// A mouse event. Cells are 0-based columns and rows of the whole terminal. `buttons` holds the
// buttons down after the event (bit 0 left, bit 1 right, bit 2 middle); for Press and Release
// `button` names the one that changed, for a wheel it is 0.
enum class MouseAction : uint8_t { Press, Release, Drag, WheelUp, WheelDown, DoubleClick };

struct MouseEvent {
  MouseAction action = MouseAction::Press;
  int x = 0, y = 0;
  uint8_t button = 1;
  uint8_t buttons = 0;
  uint8_t modifiers = kNoModifier;
  bool operator==(const MouseEvent&) const = default;
};

// The terminal took a new size (columns, rows).
struct ResizeEvent {
  int columns = 80, rows = 25;
  bool operator==(const ResizeEvent&) const = default;
};

// Text pasted into the terminal (its bracketed paste), as CP437 bytes: every line break is CR LF,
// a character the code page lacks is '?', other control characters are left out. It is text to
// insert as it is, never keys to act on.
struct PasteEvent {
  std::string text;
  bool operator==(const PasteEvent&) const = default;
};

using InputEvent = std::variant<KeyEvent, MouseEvent, ResizeEvent, PasteEvent>;

// The keys that a DOS keyboard read gives as control characters, one byte each.
namespace ascii {
inline constexpr uint8_t Backspace = 0x08, Tab = 0x09, Enter = 0x0D, Esc = 0x1B;
}  // namespace ascii

// PC scan codes of the extended keys, as the second byte after 0.
namespace scan {
inline constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
                         F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, F11 = 0x85, F12 = 0x86;
inline constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D,
                         End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
}  // namespace scan

// The bytes a DOS keyboard read would deliver for this event; empty for events DOS has no
// byte form for (mouse and resize events, unknown combinations). A paste gives its bytes with
// each line break as Enter (CR), as if typed.
std::vector<uint8_t> DosBytes(const KeyEvent& event);
std::vector<uint8_t> DosBytes(const InputEvent& event);

}  // namespace calcport::terminal

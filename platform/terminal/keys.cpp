// DOS byte view of key events: the scan-code tables of the PC keyboard BIOS.
#include "platform/terminal/keys.h"

#include <array>
#include <cctype>

namespace calcport::terminal {
namespace {

// Scan codes of the letter keys A..Z, as Alt+letter delivers them.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Scan codes of the digit keys 0..9 with Alt.
constexpr uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B,
                                       0x7C, 0x7D, 0x7E, 0x7F, 0x80};

std::vector<uint8_t> Extended(uint8_t code) { return {0, code}; }

// Alt wins over Ctrl and Ctrl over Shift, so a combination gives the code of its strongest
// modifier alone. Within a group the codes of F1 to F10 are consecutive: Ctrl+F5 has index 4 and
// gives 0x5E + 4 = 0x62.
std::vector<uint8_t> FunctionKey(int n, uint8_t mods) {  // n = 1..12
  if (n <= 10) {
    const uint8_t index = static_cast<uint8_t>(n - 1);
    if (mods & kAlt) return Extended(static_cast<uint8_t>(0x68 + index));
    if (mods & kCtrl) return Extended(static_cast<uint8_t>(0x5E + index));
    if (mods & kShift) return Extended(static_cast<uint8_t>(0x54 + index));
    return Extended(static_cast<uint8_t>(scan::F1 + index));
  }
  // F11 and F12 need groups of their own because their codes don't continue those of F1 to F10:
  // F10 is 0x44 but F11 is 0x85. Shift+F12 has index 1 and gives 0x88.
  const uint8_t index = static_cast<uint8_t>(n - 11);
  if (mods & kAlt) return Extended(static_cast<uint8_t>(0x8B + index));
  if (mods & kCtrl) return Extended(static_cast<uint8_t>(0x89 + index));
  if (mods & kShift) return Extended(static_cast<uint8_t>(0x87 + index));
  return Extended(static_cast<uint8_t>(scan::F11 + index));
}

// A 0 for `ctrl` or `alt` means that the key has no code of its own with that modifier, and the
// next choice applies. Shift is ignored: Shift+Up gives the same bytes as Up.
std::vector<uint8_t> CursorKey(uint8_t plain, uint8_t ctrl, uint8_t alt, uint8_t mods) {
  if ((mods & kAlt) && alt) return Extended(alt);
  if ((mods & kCtrl) && ctrl) return Extended(ctrl);
  return Extended(plain);
}

}  // namespace

std::vector<uint8_t> DosBytes(const KeyEvent& e) {
  const uint8_t m = e.modifiers;
  switch (e.key) {
    case Key::Char:
      // Alt is tested before Ctrl, so Ctrl+Alt+letter gives the Alt code. Both cases of a letter
      // share one table entry, and Alt with anything but a letter or digit gives no bytes.
      if (m & kAlt) {
        if (std::isalpha(e.ch)) return Extended(kLetterScan[std::toupper(e.ch) - 'A']);
        if (std::isdigit(e.ch)) return Extended(kAltDigitScan[e.ch - '0']);
        return {};
      }
      // Control codes count from '@' (0x40): Ctrl+C is 0x43 - 0x40 = 3, whichever case `ch` has.
      if ((m & kCtrl) && std::isalpha(e.ch)) return {static_cast<uint8_t>(std::toupper(e.ch) - '@')};
      return {e.ch};
    case Key::Enter: return {ascii::Enter};
    case Key::Esc: return {ascii::Esc};
    case Key::Backspace: return {ascii::Backspace};
    case Key::Tab: return (m & kShift) ? Extended(0x0F) : std::vector<uint8_t>{ascii::Tab};
    case Key::Up: return CursorKey(scan::Up, 0x8D, 0x98, m);
    case Key::Down: return CursorKey(scan::Down, 0x91, 0xA0, m);
    case Key::Left: return CursorKey(scan::Left, 0x73, 0x9B, m);
    case Key::Right: return CursorKey(scan::Right, 0x74, 0x9D, m);
    case Key::Home: return CursorKey(scan::Home, 0x77, 0x97, m);
    case Key::End: return CursorKey(scan::End, 0x75, 0x9F, m);
    case Key::PgUp: return CursorKey(scan::PgUp, 0x84, 0x99, m);
    case Key::PgDn: return CursorKey(scan::PgDn, 0x76, 0xA1, m);
    case Key::Ins: return CursorKey(scan::Ins, 0x92, 0xA2, m);
    case Key::Del: return CursorKey(scan::Del, 0x93, 0xA3, m);
    case Key::F1: case Key::F2: case Key::F3: case Key::F4: case Key::F5: case Key::F6:
    case Key::F7: case Key::F8: case Key::F9: case Key::F10: case Key::F11: case Key::F12:
      // Relies on F1 to F12 standing next to each other, in order, in Key.
      return FunctionKey(static_cast<int>(e.key) - static_cast<int>(Key::F1) + 1, m);
    case Key::None:
      return {};
  }
  return {};
}

// A paste relies on its line breaks being CR LF: dropping the LF leaves one CR for each, so "a",
// CR, LF, "b" becomes 0x61 0x0D 0x62.
std::vector<uint8_t> DosBytes(const InputEvent& event) {
  if (const KeyEvent* key = std::get_if<KeyEvent>(&event)) return DosBytes(*key);
  if (const PasteEvent* paste = std::get_if<PasteEvent>(&event)) {
    std::vector<uint8_t> bytes;
    for (const char c : paste->text)
      if (c != '\n') bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
  }
  return {};
}

namespace {

// One table serves both directions, KeyText and ParseKeyName, so a name written is a name
// understood. Key::Char and Key::None have no entry; a new key needs one here and a larger array
// size.
struct KeyName {
  Key key;
  std::string_view name;
};
constexpr std::array<KeyName, 26> kKeyNames{{
    {Key::Enter, "Enter"}, {Key::Esc, "Esc"},   {Key::Backspace, "Backspace"},
    {Key::Tab, "Tab"},     {Key::Up, "Up"},     {Key::Down, "Down"},
    {Key::Left, "Left"},   {Key::Right, "Right"}, {Key::Home, "Home"},
    {Key::End, "End"},     {Key::PgUp, "PgUp"}, {Key::PgDn, "PgDn"},
    {Key::Ins, "Ins"},     {Key::Del, "Del"},   {Key::F1, "F1"},
    {Key::F2, "F2"},       {Key::F3, "F3"},     {Key::F4, "F4"},
    {Key::F5, "F5"},       {Key::F6, "F6"},     {Key::F7, "F7"},
    {Key::F8, "F8"},       {Key::F9, "F9"},     {Key::F10, "F10"},
    {Key::F11, "F11"},     {Key::F12, "F12"},
}};

struct ModifierName {
  uint8_t bit;
  std::string_view name;
};
// The order here is the order in which KeyText writes the modifiers; ParseKeyText takes them in
// any order.
constexpr ModifierName kModifierNames[] = {{kCtrl, "Ctrl"}, {kAlt, "Alt"}, {kShift, "Shift"}};

// The casts matter because std::tolower is undefined for negative values, which a plain char above
// 0x7F can have.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Without Ctrl or Alt the letter keeps its case, which alone tells 'a' from 'A'. Bytes outside
// printable ASCII are written as two hex digits: 0x82 splits into 8 and 2.
std::string CharText(uint8_t ch, uint8_t mods) {
  if (ch == ' ') return "Space";
  if (ch > 0x20 && ch < 0x7F) {
    if ((mods & (kCtrl | kAlt)) && std::isalpha(ch))
      return std::string(1, static_cast<char>(std::toupper(ch)));
    return std::string(1, static_cast<char>(ch));
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[ch >> 4] + kHex[ch & 0x0F];
}

std::optional<KeyEvent> ParseKeyName(std::string_view name, uint8_t mods) {
  for (const KeyName& k : kKeyNames)
    if (SameText(name, k.name)) return KeyEvent::Of(k.key, mods);
  if (SameText(name, "Space")) return KeyEvent::Char(' ', mods);
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
    auto ch = static_cast<uint8_t>(name[0]);
    // With Ctrl or Alt, Shift is folded into the case of the letter and its bit cleared, so that
    // parsed keys compare equal to the form KeyEvent describes. "Alt+x" and "Alt+X" both give 'x'
    // with kAlt; "Alt+Shift+X" gives 'X' with kAlt.
    if ((mods & (kCtrl | kAlt)) && std::isalpha(ch)) {
      ch = static_cast<uint8_t>((mods & kShift) ? std::toupper(ch) : std::tolower(ch));
      mods &= static_cast<uint8_t>(~kShift);
    }
    return KeyEvent::Char(ch, mods);
  }
  if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(name[2])) &&
      std::isxdigit(static_cast<unsigned char>(name[3]))) {
    // std::stoi cannot throw here: both characters were just checked to be hex digits, and the
    // value is at most 0xFF.
    const auto ch = static_cast<uint8_t>(std::stoi(std::string(name.substr(2)), nullptr, 16));
    if (ch > 0x20 && ch < 0x7F) return std::nullopt;  // those have their own form
    return KeyEvent::Char(ch, mods);
  }
  return std::nullopt;
}

// Ctrl or Alt with a capital letter is the letter key with Shift as well.
bool ShiftedLetter(const KeyEvent& e) {
  return e.key == Key::Char && (e.modifiers & (kCtrl | kAlt)) && std::isupper(e.ch);
}

}  // namespace

std::string KeyText(const KeyEvent& event) {
  std::string text;
  // Undoes the folding in ParseKeyName: 'X' with kAlt shows as "Alt+Shift+X", and 'x' with kAlt as
  // "Alt+X".
  const uint8_t mods =
      ShiftedLetter(event) ? static_cast<uint8_t>(event.modifiers | kShift) : event.modifiers;
  for (const ModifierName& m : kModifierNames)
    if (mods & m.bit) text.append(m.name).append("+");
  if (event.key == Key::Char) return text + CharText(event.ch, event.modifiers);
  for (const KeyName& k : kKeyNames)
    if (k.key == event.key) return text.append(k.name);
  return text;  // Key::None has no name
}

std::optional<KeyEvent> ParseKeyText(std::string_view text) {
  uint8_t mods = kNoModifier;
  for (;;) {
    // The last part is the key, and may itself be "+" ("Ctrl++").
    const size_t plus = text.size() > 1 ? text.find('+') : std::string_view::npos;
    // A "+" at the very end is no separator. "Ctrl++" splits once and leaves "+" as the key, while
    // "Ctrl+" stays whole and ParseKeyName then finds no such key.
    if (plus == std::string_view::npos || plus + 1 >= text.size()) break;
    const std::string_view part = text.substr(0, plus);
    uint8_t bit = 0;
    for (const ModifierName& m : kModifierNames)
      if (SameText(part, m.name)) bit = m.bit;
    // An unknown modifier or one given twice ("Ctrl+Ctrl+A") rejects the whole text.
    if (bit == 0 || (mods & bit)) return std::nullopt;
    mods |= bit;
    text.remove_prefix(plus + 1);
  }
  return ParseKeyName(text, mods);
}

}  // namespace calcport::terminal

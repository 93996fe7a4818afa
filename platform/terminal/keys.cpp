// DOS byte view of key events: the scan-code tables of the PC keyboard BIOS.
#include "platform/terminal/keys.h"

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

std::vector<uint8_t> FunctionKey(int n, uint8_t mods) {  // n = 1..12
  if (n <= 10) {
    const uint8_t index = static_cast<uint8_t>(n - 1);
    if (mods & kAlt) return Extended(static_cast<uint8_t>(0x68 + index));
    if (mods & kCtrl) return Extended(static_cast<uint8_t>(0x5E + index));
    if (mods & kShift) return Extended(static_cast<uint8_t>(0x54 + index));
    return Extended(static_cast<uint8_t>(scan::F1 + index));
  }
  const uint8_t index = static_cast<uint8_t>(n - 11);
  if (mods & kAlt) return Extended(static_cast<uint8_t>(0x8B + index));
  if (mods & kCtrl) return Extended(static_cast<uint8_t>(0x89 + index));
  if (mods & kShift) return Extended(static_cast<uint8_t>(0x87 + index));
  return Extended(static_cast<uint8_t>(scan::F11 + index));
}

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
      if (m & kAlt) {
        if (std::isalpha(e.ch)) return Extended(kLetterScan[std::toupper(e.ch) - 'A']);
        if (std::isdigit(e.ch)) return Extended(kAltDigitScan[e.ch - '0']);
        return {};
      }
      if ((m & kCtrl) && std::isalpha(e.ch)) return {static_cast<uint8_t>(std::toupper(e.ch) - '@')};
      return {e.ch};
    case Key::Enter: return {0x0D};
    case Key::Esc: return {0x1B};
    case Key::Backspace: return {0x08};
    case Key::Tab: return (m & kShift) ? Extended(0x0F) : std::vector<uint8_t>{0x09};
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
      return FunctionKey(static_cast<int>(e.key) - static_cast<int>(Key::F1) + 1, m);
    case Key::None:
    case Key::Mouse:
      return {};
  }
  return {};
}

}  // namespace calcport::terminal

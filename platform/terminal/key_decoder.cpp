// Key sequences of xterm-like terminals (CSI and SS3 forms with xterm's modifier parameter), the
// rxvt variants and the Linux console's F1..F5.
#include "platform/terminal/key_decoder.h"

#include <array>

#include "platform/terminal/cp437.h"

namespace calcport::terminal {
namespace {

// Turns the bytes a terminal sends for a key into a KeyEvent, along with how many bytes were used.
// DecodeKeySequence looks at the byte after ESC and passes CSI and SS3 forms to their own
// decoders, which share the letter table and XtermModifiers. An unfinished sequence yields
// kNeedMore, and ResolveIncomplete settles such bytes when they have to be taken as they are.
// XtermKeySequences goes the other way and lists sequences with their keys, while PastedText
// converts pasted characters to code page 437.
constexpr uint8_t kEsc = 0x1B;
// A sequence longer than this is not a key; it is dropped whole rather than typed.
constexpr size_t kMaxSequence = 32;

DecodedKey Found(KeyEvent event, size_t length) { return {DecodedKey::kKey, event, length}; }
DecodedKey NeedMore() { return {DecodedKey::kNeedMore, {}, 0}; }
DecodedKey Unknown(size_t length) { return {DecodedKey::kUnknown, {}, length}; }

// Final letters shared by the CSI and SS3 forms.
bool LetterKey(uint8_t final, Key& key) {
  switch (final) {
    case 'A': key = Key::Up; return true;
    case 'B': key = Key::Down; return true;
    case 'C': key = Key::Right; return true;
    case 'D': key = Key::Left; return true;
    case 'H': key = Key::Home; return true;
    case 'F': key = Key::End; return true;
    case 'P': key = Key::F1; return true;
    case 'Q': key = Key::F2; return true;
    case 'R': key = Key::F3; return true;
    case 'S': key = Key::F4; return true;
    default: return false;
  }
}

// The first parameter of "ESC [ n ~".
bool TildeKey(int n, Key& key) {
  switch (n) {
    case 1: case 7: key = Key::Home; return true;
    case 2: key = Key::Ins; return true;
    case 3: key = Key::Del; return true;
    case 4: case 8: key = Key::End; return true;
    case 5: key = Key::PgUp; return true;
    case 6: key = Key::PgDn; return true;
    case 11: case 12: case 13: case 14: case 15:
      // Counts on F1 to F5 being consecutive in Key: 13 gives F1 + 2, which is F3.
      key = static_cast<Key>(static_cast<int>(Key::F1) + n - 11);
      return true;
    // The numbering skips 16, so this run has its own base: 17 is F6 and 21 is F10.
    case 17: case 18: case 19: case 20: case 21:
      key = static_cast<Key>(static_cast<int>(Key::F6) + n - 17);
      return true;
    case 23: key = Key::F11; return true;
    case 24: key = Key::F12; return true;
    default: return false;
  }
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// "ESC O [modifier] final".
DecodedKey DecodeSs3(std::span<const uint8_t> bytes) {
  size_t i = 2;
  int modifier = 0;
  // At most two digits are read, enough for the largest modifier, 16. "ESC O 5 P" gives modifier
  // 5, so Ctrl+F1.
  while (i < bytes.size() && i < 4 && IsDigit(bytes[i]))
    modifier = modifier * 10 + (bytes[i++] - '0');
  if (i == bytes.size()) return NeedMore();
  const uint8_t final = bytes[i];
  // The length stops before the byte that does not fit, so that byte can still start a key of its
  // own.
  if (final < 0x40 || final > 0x7E) return Unknown(i);
  const uint8_t mods = XtermModifiers(modifier);
  Key key;
  if (LetterKey(final, key)) return Found(KeyEvent::Of(key, mods), i + 1);
  if (final == 'M') return Found(KeyEvent::Of(Key::Enter, mods), i + 1);  // keypad Enter
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the cursor keys
    constexpr Key kArrows[4] = {Key::Up, Key::Down, Key::Right, Key::Left};
    return Found(KeyEvent::Of(kArrows[final - 'a'], kCtrl), i + 1);
  }
  return Unknown(i + 1);
}

// "ESC [ parameters intermediates final", ECMA-48's control sequence.
DecodedKey DecodeCsi(std::span<const uint8_t> bytes) {
  if (bytes.size() == 2) return NeedMore();
  if (bytes[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A .. ESC [ [ E
    if (bytes.size() == 3) return NeedMore();
    if (bytes[3] >= 'A' && bytes[3] <= 'E')
      return Found(KeyEvent::Of(static_cast<Key>(static_cast<int>(Key::F1) + bytes[3] - 'A')), 4);
    return Unknown(3);
  }
  // The three bytes may have any value, so they are counted off here instead of being parsed as
  // parameters or a final byte.
  if (bytes[2] == 'M') {  // an X10 mouse report: three raw bytes follow
    if (bytes.size() < 6) return NeedMore();
    return Unknown(6);
  }
  size_t i = 2;
  const bool privateMarker = bytes[i] >= 0x3C && bytes[i] <= 0x3F;
  if (privateMarker) ++i;
  // Only the first two parameters are kept: the key number and the modifier. Later ones are
  // counted but not stored. "1;5" ends with paramCount 2 and params {1, 5}; ";5" gives {0, 5},
  // because the empty first parameter counts too.
  std::array<int, 2> params{0, 0};
  size_t paramCount = 0;
  bool inParam = false;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
    if (i >= kMaxSequence) return Unknown(i);
    const uint8_t b = bytes[i++];
    if (IsDigit(b)) {
      if (!inParam) { inParam = true; ++paramCount; }
      // The count is tested first, which keeps the index within the array. Digits stop being added
      // once a value reaches 10000, so it never exceeds 99999 and a long run of digits cannot
      // overflow.
      if (paramCount <= params.size() && params[paramCount - 1] < 10000)
        params[paramCount - 1] = params[paramCount - 1] * 10 + (b - '0');
    } else if (b == ';') {
      if (!inParam) ++paramCount;  // an empty parameter
      inParam = false;
    }
  }
  // rxvt ends Shift+Ins and friends with '$', which ECMA-48 counts as an intermediate byte; keys
  // have no intermediates, so here it ends the sequence (replies to queries carry a marker).
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F &&
         (privateMarker || bytes[i] != '$')) {
    if (i >= kMaxSequence) return Unknown(i);
    ++i;
  }
  if (i == bytes.size()) return NeedMore();
  const uint8_t final = bytes[i];
  // The misplaced byte is left out of the length. In "ESC [ 1 ESC" three bytes are dropped and the
  // second ESC begins a new sequence.
  if ((final < 0x40 || final > 0x7E) && final != '$') return Unknown(i);
  const size_t length = i + 1;
  if (privateMarker) return Unknown(length);  // mouse reports and answers to queries

  // "ESC [ 1 ; 5 A" has 5 as its second parameter, hence Ctrl+Up. With fewer than two parameters
  // there is no modifier.
  const uint8_t mods = XtermModifiers(paramCount >= 2 ? params[1] : 0);
  Key key;
  // The marks around pasted text share the '~' ending with keys, so they are picked out before
  // TildeKey, which would reject 200 and 201.
  if (final == '~' && paramCount == 1 && (params[0] == 200 || params[0] == 201))
    return {params[0] == 200 ? DecodedKey::kPasteStart : DecodedKey::kPasteEnd, {}, length};
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (!TildeKey(params[0], key)) return Unknown(length);
    // rxvt marks the modifiers with the final byte instead of a parameter.
    uint8_t extra = kNoModifier;
    if (final == '$') extra = kShift;
    if (final == '^') extra = kCtrl;
    if (final == '@') extra = kShift | kCtrl;
    // Both ways of marking modifiers are combined: "ESC [ 3 ^" has no modifier parameter but still
    // gives Ctrl+Del.
    return Found(KeyEvent::Of(key, static_cast<uint8_t>(mods | extra)), length);
  }
  if (LetterKey(final, key)) return Found(KeyEvent::Of(key, mods), length);
  if (final == 'Z') return Found(KeyEvent::Of(Key::Tab, kShift), length);
  if (final >= 'a' && final <= 'd' && paramCount == 0) {  // rxvt: Shift with the cursor keys
    constexpr Key kArrows[4] = {Key::Up, Key::Down, Key::Right, Key::Left};
    return Found(KeyEvent::Of(kArrows[final - 'a'], kShift), length);
  }
  return Unknown(length);
}

}  // namespace

uint8_t XtermModifiers(int parameter) {
  // The parameter is one more than a set of bits: 6 gives 5, which is Shift and Ctrl. The bit of
  // value 8 is accepted but dropped, so 9 gives no modifier and 10 gives Shift.
  if (parameter < 2 || parameter > 16) return kNoModifier;
  const int bits = parameter - 1;
  uint8_t mods = kNoModifier;
  if (bits & 1) mods |= kShift;
  if (bits & 2) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

DecodedKey DecodeKeySequence(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kEsc) return Unknown(bytes.empty() ? 0 : 1);
  if (bytes.size() == 1) return NeedMore();
  const uint8_t b = bytes[1];
  // '[' and 'O' are printable too, so they must be tested before the Alt+character case below. Alt
  // with either of them alone is recognised only in ResolveIncomplete.
  if (b == '[') return DecodeCsi(bytes);
  if (b == 'O') return DecodeSs3(bytes);
  // Only the first ESC is used up, since the second may open a sequence such as an arrow key.
  if (b == kEsc) return Found(KeyEvent::Of(Key::Esc), 1);
  if (b == 0x0D) return Found(KeyEvent::Of(Key::Enter, kAlt), 2);
  if (b == 0x7F || b == 0x08) return Found(KeyEvent::Of(Key::Backspace, kAlt), 2);
  if (b == 0x09) return Found(KeyEvent::Of(Key::Tab, kAlt), 2);
  if (b >= 0x20 && b < 0x7F) return Found(KeyEvent::Char(b, kAlt), 2);
  // Enter, Tab and Backspace codes also lie in this range and have been handled above. What
  // remains is a control letter: 0x03 becomes 'c' with Ctrl and Alt.
  if (b >= 0x01 && b <= 0x1A)
    return Found(KeyEvent::Char(static_cast<uint8_t>('a' + b - 1), kCtrl | kAlt), 2);
  return Found(KeyEvent::Of(Key::Esc), 1);  // the byte after it is a key of its own
}

DecodedKey ResolveIncomplete(std::span<const uint8_t> bytes) {
  // With nothing after it, ESC is the Esc key itself.
  if (bytes.size() <= 1) return Found(KeyEvent::Of(Key::Esc), 1);
  if (bytes.size() == 2 && (bytes[1] == '[' || bytes[1] == 'O'))
    return Found(KeyEvent::Char(bytes[1], kAlt), 2);
  // A longer unfinished sequence is given up in full, so that its remaining bytes are not taken
  // for typed characters.
  return Unknown(bytes.size());
}

std::vector<KeySequence> XtermKeySequences() {
  struct Letter { char final; Key key; bool cursor; };
  constexpr Letter kLetters[] = {
      {'A', Key::Up, true},     {'B', Key::Down, true}, {'C', Key::Right, true},
      {'D', Key::Left, true},   {'H', Key::Home, true}, {'F', Key::End, true},
      {'P', Key::F1, false},    {'Q', Key::F2, false},  {'R', Key::F3, false},
      {'S', Key::F4, false},
  };
  struct Tilde { int n; Key key; };
  constexpr Tilde kTildes[] = {
      {2, Key::Ins},  {3, Key::Del},  {5, Key::PgUp}, {6, Key::PgDn}, {15, Key::F5},
      {17, Key::F6},  {18, Key::F7},  {19, Key::F8},  {20, Key::F9},  {21, Key::F10},
      {23, Key::F11}, {24, Key::F12},
  };
  std::vector<KeySequence> out;
  const std::string esc = "\x1b";
  for (const Letter& l : kLetters) {
    out.push_back({esc + "O" + l.final, KeyEvent::Of(l.key)});
    // Only the cursor keys get the plain CSI form as well; F1 to F4 are listed with SS3 alone when
    // unmodified.
    if (l.cursor) out.push_back({esc + "[" + l.final, KeyEvent::Of(l.key)});
  }
  for (const Tilde& t : kTildes)
    out.push_back({esc + "[" + std::to_string(t.n) + "~", KeyEvent::Of(t.key)});
  // Parameters 2 to 8 cover the seven combinations of Shift, Alt and Ctrl. For Up and m = 5 this
  // adds "ESC [1;5A" as Ctrl+Up.
  for (int m = 2; m <= 8; ++m) {
    const std::string mod = std::to_string(m);
    for (const Letter& l : kLetters)
      out.push_back({esc + "[1;" + mod + l.final, KeyEvent::Of(l.key, XtermModifiers(m))});
    for (const Tilde& t : kTildes)
      out.push_back({esc + "[" + std::to_string(t.n) + ";" + mod + "~",
                     KeyEvent::Of(t.key, XtermModifiers(m))});
  }
  return out;
}

std::string PastedText(const std::u32string& characters) {
  std::string text;
  text.reserve(characters.size());
  for (size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == U'\r' || c == U'\n') {
      text += "\r\n";
      // CR LF counts as one break, so the LF is skipped; a lone CR or LF also becomes "\r\n".
      if (c == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') ++i;
    } else if (c == U'\t') {
      text += '\t';
    } else if (c >= 0x20 && c != 0x7F) {
      // Other control characters and DEL never get here and are left out. A character the code
      // page lacks becomes '?', so the text keeps its place for it.
      const std::optional<uint8_t> byte = UnicodeToCp437(c);
      text += byte ? static_cast<char>(*byte) : '?';
    }
  }
  return text;
}

}  // namespace calcport::terminal

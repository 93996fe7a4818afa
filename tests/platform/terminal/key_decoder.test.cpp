/*
 * Checks how raw terminal bytes become key events. DecodeKeySequence looks at the front of the
 * input and answers with a key, a request for more bytes, or an unknown sequence, together with
 * the number of bytes to consume. ResolveIncomplete settles what is left when a started sequence
 * gets no further bytes. One table of sequences drives both the full decoding test and the
 * truncation test, and the list from XtermKeySequences goes through the same checks.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace calcport::terminal {
namespace {

// The span borrows the string's storage, so a temporary such as a substr result serves for the
// length of the call.
DecodedKey Decode(const std::string& s) {
  return DecodeKeySequence(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    out += c == 0x1B ? std::string("ESC") : std::string(1, static_cast<char>(c));
  return out;
}

struct Case {
  std::string bytes;
  KeyEvent event;
};

// In the CSI forms the number after the semicolon is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4: 6
// is 1+1+4, Shift with Ctrl, and 8 is all three. The literal before "F" is split because a hex
// escape would take the F as another digit.
const Case kCases[] = {
    {"\x1bOP", KeyEvent::Of(Key::F1)},
    {"\x1bOS", KeyEvent::Of(Key::F4)},
    {"\x1b[15~", KeyEvent::Of(Key::F5)},
    {"\x1b[21~", KeyEvent::Of(Key::F10)},
    {"\x1b[24~", KeyEvent::Of(Key::F12)},
    {"\x1b[17;2~", KeyEvent::Of(Key::F6, kShift)},
    {"\x1b[15;5~", KeyEvent::Of(Key::F5, kCtrl)},
    {"\x1b[1;3R", KeyEvent::Of(Key::F3, kAlt)},
    {"\x1b[1;2P", KeyEvent::Of(Key::F1, kShift)},
    {"\x1bO2P", KeyEvent::Of(Key::F1, kShift)},
    {"\x1b[[A", KeyEvent::Of(Key::F1)},
    {"\x1b[[E", KeyEvent::Of(Key::F5)},
    {"\x1b[A", KeyEvent::Of(Key::Up)},
    {"\x1bOB", KeyEvent::Of(Key::Down)},
    {"\x1b[1;2C", KeyEvent::Of(Key::Right, kShift)},
    {"\x1b[1;5D", KeyEvent::Of(Key::Left, kCtrl)},
    {"\x1b[1;6H", KeyEvent::Of(Key::Home, kShift | kCtrl)},
    {"\x1b[1;8F", KeyEvent::Of(Key::End, kShift | kCtrl | kAlt)},
    {"\x1b[1~", KeyEvent::Of(Key::Home)},
    {"\x1b[4~", KeyEvent::Of(Key::End)},
    {"\x1b[2~", KeyEvent::Of(Key::Ins)},
    {"\x1b[3;2~", KeyEvent::Of(Key::Del, kShift)},
    {"\x1b[3;5~", KeyEvent::Of(Key::Del, kCtrl)},
    {"\x1b[2;5~", KeyEvent::Of(Key::Ins, kCtrl)},
    {"\x1b[5;3~", KeyEvent::Of(Key::PgUp, kAlt)},
    {"\x1b[6~", KeyEvent::Of(Key::PgDn)},
    {"\x1b[3$", KeyEvent::Of(Key::Del, kShift)},  // rxvt
    {"\x1b[2^", KeyEvent::Of(Key::Ins, kCtrl)},   // rxvt
    {"\x1b[a", KeyEvent::Of(Key::Up, kShift)},    // rxvt
    {"\x1bOd", KeyEvent::Of(Key::Left, kCtrl)},   // rxvt
    {"\x1b[Z", KeyEvent::Of(Key::Tab, kShift)},
    {"\x1bOM", KeyEvent::Of(Key::Enter)},
    {"\x1bx", KeyEvent::Char('x', kAlt)},
    {"\x1b" "F", KeyEvent::Char('F', kAlt)},
    {"\x1b\r", KeyEvent::Of(Key::Enter, kAlt)},
    {"\x1b\x7f", KeyEvent::Of(Key::Backspace, kAlt)},
};

void ExpectSame(const KeyEvent& a, const KeyEvent& b, const std::string& what) {
  EXPECT_EQ(a.key, b.key) << what;
  EXPECT_EQ(a.ch, b.ch) << what;
  EXPECT_EQ(a.modifiers, b.modifiers) << what;
}

TEST(KeyDecoder, DecodesXtermRxvtAndConsoleSequences) {
  for (const Case& c : kCases) {
    const DecodedKey d = Decode(c.bytes);
    // Stops at the first sequence that gives no key, since its event would mean nothing to
    // compare.
    ASSERT_EQ(d.status, DecodedKey::kKey) << Printable(c.bytes);
    EXPECT_EQ(d.length, c.bytes.size()) << Printable(c.bytes);
    ExpectSame(d.event, c.event, Printable(c.bytes));
  }
}

TEST(KeyDecoder, EveryTruncatedPrefixNeedsMoreAndNeverGivesAWrongKey) {
  for (const Case& c : kCases) {
    if (c.bytes.size() == 2) continue;  // ESC x: the one-byte prefix ESC is the Esc key's own
    // Prefixes start at one byte, so a lone ESC and ESC [ must ask for more here, although
    // ResolveIncomplete later reads them as Esc and Alt+[.
    for (size_t n = 1; n < c.bytes.size(); ++n)
      EXPECT_EQ(Decode(c.bytes.substr(0, n)).status, DecodedKey::kNeedMore)
          << Printable(c.bytes.substr(0, n)) << " of " << Printable(c.bytes);
  }
  for (const KeySequence& s : XtermKeySequences())
    for (size_t n = 1; n < s.bytes.size(); ++n)
      EXPECT_EQ(Decode(s.bytes.substr(0, n)).status, DecodedKey::kNeedMore) << Printable(s.bytes);
}

TEST(KeyDecoder, TakesOnlyItsOwnBytesFromALongerInput) {
  const DecodedKey d = Decode("\x1b[B\x1b[A");
  ASSERT_EQ(d.status, DecodedKey::kKey);
  EXPECT_EQ(d.length, 3u);
  EXPECT_EQ(d.event.key, Key::Down);
  // ESC ESC: the first is the Esc key, the second starts what follows.
  const DecodedKey esc = Decode("\x1b\x1b[A");
  EXPECT_EQ(esc.event.key, Key::Esc);
  EXPECT_EQ(esc.length, 1u);
}

TEST(KeyDecoder, SequencesThatNameNoKeyAreDroppedWhole) {
  struct Drop { std::string bytes; size_t length; };
  // The length is what the caller must discard. For ESC [ M it covers the three bytes after the
  // letter, 6 in all; a shorter count would leave them in the input to be read as typed
  // characters.
  const Drop drops[] = {
      {"\x1b[99~", 5},       {"\x1b[1;5Y", 6},          {"\x1b[<0;10;5M", 10},
      {"\x1b[?1;2c", 7},     {"\x1b[M !!", 6},          {"\x1bOz", 3},
      {"\x1b[1;5\x01", 5},  // a control byte cuts the sequence: it is a key of its own
  };
  for (const Drop& d : drops) {
    const DecodedKey k = Decode(d.bytes);
    EXPECT_EQ(k.status, DecodedKey::kUnknown) << Printable(d.bytes);
    EXPECT_EQ(k.length, d.length) << Printable(d.bytes);
  }
  // With no final byte in 102, the decoder has to give up instead of asking for more, and must
  // consume at least one byte so that the input moves on.
  const std::string endless = "\x1b[" + std::string(100, '1');
  const DecodedKey k = Decode(endless);
  EXPECT_EQ(k.status, DecodedKey::kUnknown);
  EXPECT_LE(k.length, endless.size());
  EXPECT_GT(k.length, 0u);
}

TEST(KeyDecoder, AnUnfinishedSequenceIsEscOrAltOrDropped) {
  const auto resolve = [](const std::string& s) {
    return ResolveIncomplete(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  ExpectSame(resolve("\x1b").event, KeyEvent::Of(Key::Esc), "ESC");
  ExpectSame(resolve("\x1b[").event, KeyEvent::Char('[', kAlt), "ESC [");
  ExpectSame(resolve("\x1bO").event, KeyEvent::Char('O', kAlt), "ESC O");
  EXPECT_EQ(resolve("\x1b[1;5").status, DecodedKey::kUnknown);
  EXPECT_EQ(resolve("\x1b[1;5").length, 5u);
}

TEST(KeyDecoder, TheTaughtSequencesDecodeToTheirOwnKeys) {
  const std::vector<KeySequence> sequences = XtermKeySequences();
  // An empty list would let this loop and the truncation loop pass without checking anything.
  EXPECT_GT(sequences.size(), 150u);
  for (const KeySequence& s : sequences) {
    const DecodedKey d = Decode(s.bytes);
    ASSERT_EQ(d.status, DecodedKey::kKey) << Printable(s.bytes);
    EXPECT_EQ(d.length, s.bytes.size());
    ExpectSame(d.event, s.event, Printable(s.bytes));
  }
}

}  // namespace
}  // namespace calcport::terminal

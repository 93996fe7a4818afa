/*
 * Pins the mapping between code page 437 bytes and Unicode in both directions. Samples check box
 * drawings, the pictures at the low codes and the accented upper half; a sweep then takes bytes 1
 * to 255 to their glyphs and back, to show that no two of them collide. Characters outside the
 * page must give an empty optional.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace calcport::terminal {
namespace {

TEST(Cp437, FrameCharactersAreTheDoubleLineBoxDrawings) {
  struct Case { uint8_t byte; char32_t glyph; };
  const Case cases[] = {
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'},
      {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCB, U'╦'}, {0xCA, U'╩'},
      {0xB0, U'░'}, {0xDB, U'█'}, {0xC4, U'─'}, {0xB3, U'│'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << std::hex << int(c.byte);
}

TEST(Cp437, LowBytesAreThePcPicturesNotControlCodes) {
  struct Case { uint8_t byte; char32_t glyph; };
  const Case cases[] = {
      {0x00, U' '},  {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x08, U'◘'},
      {0x0A, U'◙'},  {0x0D, U'♪'}, {0x10, U'►'}, {0x11, U'◄'}, {0x18, U'↑'}, {0x1A, U'→'},
      {0x1B, U'←'},  {0x1F, U'▼'}, {0x7F, U'⌂'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << std::hex << int(c.byte);
}

TEST(Cp437, AccentedLettersAndSymbolsOfTheUpperHalf) {
  EXPECT_EQ(Cp437ToUnicode(0x80), U'Ç');
  EXPECT_EQ(Cp437ToUnicode(0x82), U'é');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'ß');
  EXPECT_EQ(Cp437ToUnicode(0xE3), U'π');
  EXPECT_EQ(Cp437ToUnicode(0xFB), U'√');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
}

TEST(Cp437, EveryByteButNulComesBackFromItsGlyph) {
  std::set<char32_t> glyphs;
  // Starts at 1 because byte 0 shows as a space, the glyph of 0x20 too: the set would report a
  // duplicate, and a space must go back to 0x20, not 0.
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(glyphs.insert(glyph).second) << "two bytes share the glyph of " << b;
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<uint8_t>(static_cast<uint8_t>(b))) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<uint8_t>(0x20));
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  // U+00E3 is ã while byte 0xE3 is π, so a code point below 256 must not pass through as a byte.
  for (char32_t c : {U'€', U'Œ', U'\u0000', U'\u00E3', U'😀', U'\u2603'})
    EXPECT_EQ(UnicodeToCp437(c), std::nullopt) << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace calcport::terminal

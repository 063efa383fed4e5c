// Code page 437 and this host's UTF-8: the one table read both ways, for glyphs,
// typed keys and names, and the letters held in both cases.
#include "text/cp437.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace kalmirox::text {
namespace {

TEST(Cp437Test, TheUpperHalfIsFoundFromItsCodePointsOnce) {
  EXPECT_EQ(cp437FromUnicode(U'Ç'), 0x80);
  EXPECT_EQ(cp437FromUnicode(U'ƒ'), 0x9F);
  EXPECT_EQ(cp437FromUnicode(U'░'), 0xB0);
  EXPECT_EQ(cp437FromUnicode(U'α'), 0xE0);
  EXPECT_EQ(cp437FromUnicode(U'■'), 0xFE);
  EXPECT_EQ(cp437FromUnicode(U'A'), 0);  // ASCII comes as its byte
  EXPECT_EQ(cp437FromUnicode(U'☺'), 0);  // a symbol of a control byte is no name's character
  EXPECT_EQ(cp437FromUnicode(U'€'), 0);
  EXPECT_EQ(cp437FromUnicode(0x1F600), 0);
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(cp437FromUnicode(cp437Glyph(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
}

TEST(Cp437Test, Utf8NamesBecomeCodePageBytesAndBack) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::string_view cp437;
  } cases[] = {
      {"ASCII as it is", "cust.dbf", "cust.dbf"},
      {"umlauts and sharp s", "MÜLL Größe",
       "M\x9aLL Gr\x94\xe1"
       "e"},
      {"box drawing and Greek", "╔═╗αß", "\xc9\xcd\xbb\xe0\xe1"},
      {"a character the code page lacks", "Łódź",
       "\x1a\xa2"
       "d\x1a"},
      {"four bytes, lacked", "a😀b",
       "a\x1a"
       "b"},
      {"bytes that are no UTF-8, byte for byte", "M\x9aLL", "M\x9aLL"},
      {"a cut-off character, byte for byte", "ab\xc3", "ab\xc3"},
      {"a lead byte before ASCII",
       "\xc3"
       "A",
       "\xc3"
       "A"},
      {"a stray continuation byte", "\x84x", "\x84x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp437FromUtf8(c.utf8), c.cp437);
  }
  // Every byte below 128 is ASCII in a name (not its glyph); every other one its character.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string utf8 = utf8FromCp437(all);
  EXPECT_EQ(utf8.substr(0, 127), all.substr(0, 127));
  EXPECT_EQ(utf8FromCp437("M\x9aLL.DBF"), "MÜLL.DBF");
  EXPECT_EQ(cp437FromUtf8(utf8), all);
}

TEST(Cp437Test, LettersHeldInBothCasesHaveTheirCapitalsAndSmallLetters) {
  const std::string_view small = "az\x84\x94\x81\x82\x86\x91\xa4\x87";  // a z ä ö ü é å æ ñ ç
  const std::string_view capital = "AZ\x8e\x99\x9a\x90\x8f\x92\xa5\x80";
  for (std::size_t i = 0; i < small.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cp437Capital(static_cast<std::uint8_t>(small[i])),
              static_cast<std::uint8_t>(capital[i]));
    EXPECT_EQ(cp437Small(static_cast<std::uint8_t>(capital[i])),
              static_cast<std::uint8_t>(small[i]));
  }
  // Letters without a partner in the code page, and everything else, stay.
  for (int byte : {0xA0, 0xE1, 0x83, 0x98, int{'1'}, int{'.'}, 0x1A}) {
    EXPECT_EQ(cp437Capital(static_cast<std::uint8_t>(byte)), byte);
    EXPECT_EQ(cp437Small(static_cast<std::uint8_t>(byte)), byte);
  }
}

}  // namespace
}  // namespace kalmirox::text

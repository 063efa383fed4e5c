// Code page 437, the tool's character set, and this host's UTF-8: one table of
// the characters each byte stands for, read both ways.
//
// Glyphs, what each byte of a character cell shows: the bytes 1 to 31 and 127
// show their symbols (the smiley, the heart, ..., the house); NUL shows as a blank;
// 32 to 126 are ASCII; 128 to 255 are the accented letters, box drawing, Greek and
// mathematical signs of the code page. The console paints them; typed UTF-8 keys
// and this host's names (UTF-8) come back to bytes through the same table, where
// the bytes below 128 are ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmirox::text {

// The code point each byte's cell shows.
extern const std::array<char32_t, 256> cp437CodePoints;

inline char32_t cp437Glyph(std::uint8_t byte) { return cp437CodePoints[byte]; }

// The UTF-8 form of a glyph: 1 to 3 bytes.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};

extern const std::array<Utf8Glyph, 256> cp437Utf8Glyphs;

// The UTF-8 bytes that show the byte's glyph.
inline std::string_view glyphUtf8(std::uint8_t byte) { return cp437Utf8Glyphs[byte].view(); }

// The code page 437 character whose glyph is the Unicode code point, among the
// characters 128 to 255; 0 when there is none.
std::uint8_t cp437FromUnicode(char32_t codePoint);

// How many bytes a UTF-8 character with this lead byte has (2 to 4); 0 for a byte
// that leads none (ASCII, a continuation byte, a byte UTF-8 never uses).
constexpr int utf8SequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
constexpr bool isUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// ---- names: this host's UTF-8 and the tool's code page 437 -------------------

// The byte that stands for a character code page 437 does not hold: SUB, a control
// character, which no name may hold.
constexpr std::uint8_t lackedCharacter = 26;

// UTF-8 text as code page 437 bytes: ASCII as it is; every other whole character
// its byte among 128 to 255, or lackedCharacter; every byte that is no part of a
// whole UTF-8 character stays as it is (a name that is no UTF-8 is taken byte for
// byte).
std::string cp437FromUtf8(std::string_view utf8);
// Code page 437 bytes as UTF-8: the bytes below 128 as they are (ASCII), the
// others as their characters.
std::string utf8FromCp437(std::string_view bytes);

// The letters code page 437 holds in both cases: a to z, and ä ö ü é å æ ñ ç with
// their capitals. The capital, or the small letter, of such a letter; every other
// byte as it is.
std::uint8_t cp437Capital(std::uint8_t byte);
std::uint8_t cp437Small(std::uint8_t byte);

}  // namespace kalmirox::text

/*
 * Translates between code page 437 and UTF-8 and changes the case of letters in that code page.
 * One table of code points feeds both directions: the UTF-8 glyphs are worked out from it at
 * compile time, and the way back from Unicode searches its upper half. Incoming text is taken
 * apart character by character, each becoming one byte, while bytes that begin no whole character
 * pass through unchanged. Case changes rest on a separate list of letter pairs.
 */
#include "text/cp437.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace kalmirox::text {
namespace {

// Gives one to three bytes, with no branch for points above 0xFFFF. For example 0xE4 gives C3 A4
// (0xC0 | 3, 0x80 | 0x24), and 0x2502 gives E2 94 82.
constexpr Utf8Glyph encodeUtf8(char32_t point) {
  Utf8Glyph glyph;
  auto put = [&glyph](unsigned value) { glyph.bytes[glyph.size++] = static_cast<char>(value); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | (point >> 6));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xE0 | (point >> 12));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  }
  return glyph;
}

// Eight bytes to a row, the row's first byte in hexadecimal at its right. NUL
// shows as a blank.
constexpr std::array<char32_t, 256> codePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr std::array<Utf8Glyph, 256> utf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte)
    glyphs[byte] = encodeUtf8(codePoints[byte]);
  return glyphs;
}();

// Every glyph lies in the Basic Multilingual Plane, so three UTF-8 bytes suffice.
static_assert([] {
  for (char32_t point : codePoints) {
    if (point > 0xFFFF) return false;
  }
  return true;
}());

// The small letters with their capitals (byte values of code page 437), a to z
// apart.
struct LetterPair {
  std::uint8_t small, capital;
};
// Searched in both directions, so a byte value may stand only once in each column. Letters whose
// capital the code page lacks, such as 0x85 (à), are left out and keep their form.
constexpr LetterPair letterPairs[] = {
    {0x84, 0x8E},  // ä Ä
    {0x94, 0x99},  // ö Ö
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0xA4, 0xA5},  // ñ Ñ
    {0x87, 0x80},  // ç Ç
};

// The code point of a whole UTF-8 character at the front of `bytes`, and its
// length; a length of 0 when the front is no whole character of 2 to 4 bytes.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
// REQUIRES: bytes is not empty, since its front is read at once.
Utf8Character frontCharacter(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes.front());
  const auto length = static_cast<std::size_t>(utf8SequenceLength(lead));
  if (length == 0 || bytes.size() < length) return {};
  // The mask keeps the lead byte's payload: for length 2 it is 0x1F, so C3 leaves 3, and a
  // following A4 makes 3 << 6 | 0x24 = 0xE4.
  char32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    // A broken sequence is given up as a whole: for C3 41 the caller copies C3 alone and then
    // looks at 41 afresh, so no byte is swallowed.
    if (!isUtf8Continuation(byte)) return {};
    point = point << 6 | (byte & 0x3F);
  }
  return {point, length};
}

}  // namespace

// Both tables are copied from compile-time constants, so they are filled before any dynamic
// initialisation and may be read from it.
const std::array<char32_t, 256> cp437CodePoints = codePoints;
const std::array<Utf8Glyph, 256> cp437Utf8Glyphs = utf8Glyphs;

// Only the codes from 128 on are searched, so 0 is free to mean "not found". It is also the answer
// for ASCII and for the pictures of the codes below 32, such as 0x263A. 0xE4 is found at offset 4
// and gives 132 (0x84).
std::uint8_t cp437FromUnicode(char32_t codePoint) {
  auto upperHalf = std::span(cp437CodePoints).subspan(128);
  auto found = std::find(upperHalf.begin(), upperHalf.end(), codePoint);
  if (found == upperHalf.end()) return 0;
  return static_cast<std::uint8_t>(128 + (found - upperHalf.begin()));
}

// Each turn adds one byte and removes at least one, so the loop ends and the result is never
// longer than the input. A C3 cut off at the end of the text stays C3.
std::string cp437FromUtf8(std::string_view utf8) {
  std::string bytes;
  while (!utf8.empty()) {
    const Utf8Character character = frontCharacter(utf8);
    if (character.length == 0) {
      bytes += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    const std::uint8_t byte = cp437FromUnicode(character.codePoint);
    bytes += static_cast<char>(byte != 0 ? byte : lackedCharacter);
    utf8.remove_prefix(character.length);
  }
  return bytes;
}

std::string utf8FromCp437(std::string_view bytes) {
  std::string utf8;
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    // Bytes below 128 are copied rather than looked up: a line end must stay a line end and not
    // become the picture the table holds for its code.
    if (code < 128) {
      utf8 += byte;
    } else {
      utf8 += glyphUtf8(code);
    }
  }
  return utf8;
}

// A byte without a capital comes back as it is, so any byte may be passed: 'a' (0x61) gives 0x41,
// 0x84 gives 0x8E, and a digit stays.
std::uint8_t cp437Capital(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - ('a' - 'A'));
  const auto* pair = std::find_if(std::begin(letterPairs), std::end(letterPairs),
                                  [byte](LetterPair p) { return p.small == byte; });
  return pair != std::end(letterPairs) ? pair->capital : byte;
}

// The reverse of cp437Capital over the same pairs: 0x8E gives 0x84, while 0xE1 (ß), which is in no
// pair, is unchanged by both.
std::uint8_t cp437Small(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte + ('a' - 'A'));
  const auto* pair = std::find_if(std::begin(letterPairs), std::end(letterPairs),
                                  [byte](LetterPair p) { return p.capital == byte; });
  return pair != std::end(letterPairs) ? pair->small : byte;
}

}  // namespace kalmirox::text

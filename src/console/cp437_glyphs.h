// The glyphs of code page 437: what each byte of a character cell shows, as a
// Unicode code point and as the UTF-8 bytes a terminal is sent.
//
// The bytes 1 to 31 and 127 show their symbols (the smiley, the heart, ..., the
// house); NUL shows as a blank; 32 to 126 are ASCII; 128 to 255 are the accented
// letters, box drawing, Greek and mathematical signs of the code page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kalmirox::console {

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

}  // namespace kalmirox::console

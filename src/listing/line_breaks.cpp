#include "listing/line_breaks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.h"

namespace kalmirox::listing {
namespace {

constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t softBreak = 141;

auto breakBytes = [](auto bytes) { return (bytes == lineFeed) | (bytes == softBreak); };
auto isBreakByte = [](std::uint8_t byte) { return byte == lineFeed || byte == softBreak; };

// The size of a piece of the text converted from a copy.
constexpr std::size_t pieceSize = 4096;

// Converts `piece` into `out`, which lies at or before the piece's own place in
// the text; returns the end of what was written. Sixteen bytes are stored at a
// time whether or not all of them stay: a byte stored ahead of the converted end is
// one of the piece's own places, overwritten later or past the converted text.
std::uint8_t* convertPiece(std::span<const std::uint8_t> piece, std::uint8_t* out) {
  using Bytes16 = text::byte_scan::Bytes16;
  const char* bytes = reinterpret_cast<const char*>(piece.data());
  std::size_t at = 0;
  while (at + sizeof(Bytes16) <= piece.size()) {
    Bytes16 sixteen = text::byte_scan::load<Bytes16>(bytes + at);
    std::memcpy(out, &sixteen, sizeof sixteen);
    std::size_t plain = text::byte_scan::firstMarked(sixteen, breakBytes);
    out += plain;
    at += plain;
    if (plain == sizeof(Bytes16)) continue;
    if (piece[at++] == softBreak) *out++ = carriageReturn;
  }
  for (; at < piece.size(); ++at) {
    std::uint8_t byte = piece[at];
    if (byte != lineFeed) *out++ = byte == softBreak ? carriageReturn : byte;
  }
  return out;
}

}  // namespace

void convertLineBreaks(text::TextValue& s) {
  std::string_view view = s.view();
  std::size_t first = text::findFirstHit(view, 0, breakBytes, isBreakByte);
  if (first == view.size()) return;
  // The converted text is never longer, so it is written over the old one from the
  // front; its bytes from the first break on come from a copy, a piece at a time.
  s.rewriteInPlace([first](std::span<std::uint8_t> text) {
    std::array<std::uint8_t, pieceSize> piece;
    std::uint8_t* out = text.data() + first;
    for (std::size_t start = first; start < text.size(); start += pieceSize) {
      std::size_t count = std::min(pieceSize, text.size() - start);
      std::memcpy(piece.data(), text.data() + start, count);
      out = convertPiece({piece.data(), count}, out);
    }
    return static_cast<std::size_t>(out - text.data());
  });
}

}  // namespace kalmirox::listing

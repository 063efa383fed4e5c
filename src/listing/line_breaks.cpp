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

// The break bytes, in a vector of bytes or as one byte.
auto breakBytes = [](auto bytes) { return (bytes == lineFeed) | (bytes == softBreak); };

// The size of a piece of the text converted into a separate area.
constexpr std::size_t pieceSize = 4096;

// Converts `piece` into `out`, an area apart from it with room for the piece and
// sixteen bytes more; `before` is the byte before the piece as it was. Returns the
// end of what was written. Sixteen bytes are stored at a time whether or not all of
// them stay, and a break byte is dealt with by arithmetic instead of branches: where
// it falls in the text is data, and a branch on it would be guessed wrong at nearly
// every line.
// Measured on bench/'s tables: the byte loop at its end alone costs 74% more instructions on MEMO.
std::uint8_t* convertPiece(std::span<const std::uint8_t> piece, std::uint8_t before,
                           std::uint8_t* out) {
  using Bytes16 = text::byte_scan::Bytes16;
  const char* bytes = reinterpret_cast<const char*>(piece.data());
  std::size_t at = 0;
  while (at + sizeof(Bytes16) <= piece.size()) {
    Bytes16 sixteen = text::byte_scan::load<Bytes16>(bytes + at);
    std::memcpy(out, &sixteen, sizeof sixteen);
    const std::size_t plain = text::byte_scan::firstMarked(sixteen, breakBytes);
    const bool found = plain < sizeof(Bytes16);
    // The break byte and the one before it, or (none found) some bytes of the piece
    // that are not looked at.
    const std::size_t index = std::min(at + plain, piece.size() - 1);
    const std::uint8_t byte = piece[index];
    const std::uint8_t previous = index == 0 ? before : piece[index - 1];
    out += plain;
    // Kept for a soft break and for a line feed that follows no break, else
    // overwritten or past the end.
    *out = carriageReturn;
    out += found && (byte == softBreak || !isLineBreakByte(previous));
    at += plain + found;
  }
  for (; at < piece.size(); ++at) {
    const std::uint8_t byte = piece[at];
    const std::uint8_t previous = at == 0 ? before : piece[at - 1];
    if (byte != lineFeed) {
      *out++ = byte == softBreak ? carriageReturn : byte;
    } else if (!isLineBreakByte(previous)) {
      *out++ = carriageReturn;
    }
  }
  return out;
}

}  // namespace

void convertLineBreaks(text::TextValue& s, bool afterBreak) {
  std::string_view view = s.view();
  std::size_t first = text::findFirstHit(view, 0, breakBytes);
  if (first == view.size()) return;
  // The converted text is never longer, so it is written over the old one from the
  // front, a piece at a time: converted apart, then put in its place, which lies at
  // or before the piece's own. The byte before each piece is taken before its place
  // is written over.
  s.rewriteInPlace([first, afterBreak](std::span<std::uint8_t> text) {
    std::array<std::uint8_t, pieceSize + 16> converted;
    std::uint8_t* out = text.data() + first;
    std::uint8_t before = first > 0 ? text[first - 1] : afterBreak ? carriageReturn : 0;
    for (std::size_t start = first; start < text.size(); start += pieceSize) {
      std::size_t count = std::min(pieceSize, text.size() - start);
      std::uint8_t* end = convertPiece(text.subspan(start, count), before, converted.data());
      before = text[start + count - 1];
      const auto length = static_cast<std::size_t>(end - converted.data());
      std::memcpy(out, converted.data(), length);
      out += length;
    }
    return static_cast<std::size_t>(out - text.data());
  });
}

StreamedPiece streamMemoPiece(std::string_view raw, char* out, bool afterBreak) {
  // Chosen once, on the first call: the choice depends only on the processor, so it
  // is the same for every call of the run (and its initialisation is thread-safe).
  // Measured on bench/'s MEMO: the 32-byte pass runs 46% fewer instructions than the
  // 16-byte one, and the whole listing takes 6% less time.
  static const memo_pass::Pass pass = memo_pass::widest();
  return pass(raw.data(), raw.size(), out, afterBreak);
}

}  // namespace kalmirox::listing

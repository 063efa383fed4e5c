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
// sixteen bytes more; returns the end of what was written. Sixteen bytes are
// stored at a time whether or not all of them stay, and a break byte is dealt
// with by arithmetic instead of branches: where it falls in the text is data, and
// a branch on it would be guessed wrong at nearly every line.
// Measured on bench/'s tables: the byte loop at its end alone costs 74% more instructions on MEMO.
std::uint8_t* convertPiece(std::span<const std::uint8_t> piece, std::uint8_t* out) {
  using Bytes16 = text::byte_scan::Bytes16;
  const char* bytes = reinterpret_cast<const char*>(piece.data());
  std::size_t at = 0;
  while (at + sizeof(Bytes16) <= piece.size()) {
    Bytes16 sixteen = text::byte_scan::load<Bytes16>(bytes + at);
    std::memcpy(out, &sixteen, sizeof sixteen);
    const std::size_t plain = text::byte_scan::firstMarked(sixteen, breakBytes);
    const bool found = plain < sizeof(Bytes16);
    // The break byte, or (none found) some byte of the piece that is not looked at.
    const std::uint8_t byte = piece[std::min(at + plain, piece.size() - 1)];
    out += plain;
    *out = carriageReturn;  // kept for a soft break, else overwritten or past the end
    out += found && byte == softBreak;
    at += plain + found;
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
  std::size_t first = text::findFirstHit(view, 0, breakBytes);
  if (first == view.size()) return;
  // The converted text is never longer, so it is written over the old one from the
  // front, a piece at a time: converted apart, then put in its place, which lies at
  // or before the piece's own.
  s.rewriteInPlace([first](std::span<std::uint8_t> text) {
    std::array<std::uint8_t, pieceSize + 16> converted;
    std::uint8_t* out = text.data() + first;
    for (std::size_t start = first; start < text.size(); start += pieceSize) {
      std::size_t count = std::min(pieceSize, text.size() - start);
      std::uint8_t* end = convertPiece(text.subspan(start, count), converted.data());
      const auto length = static_cast<std::size_t>(end - converted.data());
      std::memcpy(out, converted.data(), length);
      out += length;
    }
    return static_cast<std::size_t>(out - text.data());
  });
}

namespace {

// The length of a converted piece that ended in regular stretches: their bytes,
// less the line feeds counted in `lineFeeds`, one lane each, as -1 per feed.
std::size_t keptBytes(std::size_t bytes, text::byte_scan::Bytes16 lineFeeds) {
  const text::byte_scan::Bytes16 counts = -lineFeeds;  // each lane at most 255
  std::uint64_t words[2];
  std::memcpy(words, &counts, sizeof words);
  // Sixteen lanes of at most 255, summed as four 16-bit sums in each word.
  constexpr std::uint64_t evenLanes = 0x00FF00FF00FF00FF;
  const std::uint64_t pairs = (words[0] & evenLanes) + ((words[0] >> 8) & evenLanes) +
                              (words[1] & evenLanes) + ((words[1] >> 8) & evenLanes);
  return bytes - static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
}

}  // namespace

StreamedPiece streamMemoPiece(std::string_view raw, char* out) {
  using text::byte_scan::bitsOf;
  using text::byte_scan::Bytes16;
  std::size_t converted = 0;
  // A break's 13 is written and its 10 not yet: the break's second byte is either
  // the 10 that comes next, or, when the next byte is no 10, written before it.
  bool brokeLine = false;
  auto putByte = [&](std::uint8_t byte) {
    if (brokeLine) {
      *out++ = '\n';
      brokeLine = false;
      if (byte == lineFeed) return;
    }
    if (byte == lineFeed) return;
    ++converted;
    if (byte == carriageReturn || byte == softBreak) {
      *out++ = '\r';
      brokeLine = true;
    } else if (byte != 0) {
      *out++ = static_cast<char>(byte);
    }
  };
  // Regular stretches: their line feeds are counted a lane each, up to 255 stretches.
  constexpr std::size_t maxCounted = 255;
  Bytes16 lineFeeds{};
  std::size_t counted = 0;
  std::size_t at = 0;
  for (; at + sizeof(Bytes16) <= raw.size(); at += sizeof(Bytes16)) {
    const Bytes16 bytes = text::byte_scan::load<Bytes16>(raw.data() + at);
    const Bytes16 soft = reinterpret_cast<Bytes16>(bytes == softBreak);
    const Bytes16 feeds = reinterpret_cast<Bytes16>(bytes == lineFeed);
    const std::uint32_t breaks = bitsOf(reinterpret_cast<Bytes16>(bytes == carriageReturn) | soft);
    const std::uint32_t pairedFeeds = ((breaks << 1) | std::uint32_t{brokeLine}) & 0xFFFF;
    const std::uint32_t nuls = bitsOf(reinterpret_cast<Bytes16>(bytes == 0));
    if ((nuls | (bitsOf(feeds) ^ pairedFeeds)) == 0) {
      const Bytes16 shown = bytes - (soft & std::uint8_t{softBreak - carriageReturn});
      std::memcpy(out, &shown, sizeof shown);
      out += sizeof shown;
      lineFeeds += feeds;
      brokeLine = (breaks >> 15) != 0;
      if (++counted == maxCounted) {
        converted += keptBytes(counted * sizeof(Bytes16), lineFeeds);
        counted = 0;
        lineFeeds = Bytes16{};
      }
      continue;
    }
    for (std::size_t i = 0; i < sizeof(Bytes16); ++i) {
      putByte(static_cast<std::uint8_t>(raw[at + i]));
    }
  }
  converted += keptBytes(counted * sizeof(Bytes16), lineFeeds);
  for (; at < raw.size(); ++at) putByte(static_cast<std::uint8_t>(raw[at]));
  if (brokeLine) *out++ = '\n';
  return {out, converted};
}

}  // namespace kalmirox::listing

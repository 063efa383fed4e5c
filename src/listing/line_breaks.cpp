#include "listing/line_breaks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listing/table_layout.h"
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

using text::byte_scan::Bytes16;

constexpr bool isBreak(char byte) {
  return static_cast<std::uint8_t>(byte) == carriageReturn ||
         static_cast<std::uint8_t>(byte) == softBreak;
}

// Whether a vector of marks marks any byte.
bool anyMarked(Bytes16 marks) {
  std::uint64_t words[2];
  std::memcpy(words, &marks, sizeof words);
  return (words[0] | words[1]) != 0;
}

// Sixteen bytes of a piece, and the sixteen that begin one byte before them.
struct Stretch {
  Bytes16 bytes;
  Bytes16 before;

  Bytes16 feeds() const { return reinterpret_cast<Bytes16>(bytes == lineFeed); }
  Bytes16 soft() const { return reinterpret_cast<Bytes16>(bytes == softBreak); }
  // The bytes that keep the stretch from being written as it stands: a NUL, a 26,
  // a 10 that does not follow a break, a byte after a break that is no 10.
  Bytes16 irregular() const {
    const auto afterBreak = (before == carriageReturn) | (before == softBreak);
    const auto other = (bytes == 0) | (bytes == static_cast<std::uint8_t>(endMarkByte));
    return reinterpret_cast<Bytes16>((reinterpret_cast<Bytes16>(afterBreak) ^ feeds()) |
                                     reinterpret_cast<Bytes16>(other));
  }
  // Its stream form when it is regular: its bytes, 141 made 13.
  char* put(char* out) const {
    const Bytes16 shown = bytes - (soft() & std::uint8_t{softBreak - carriageReturn});
    std::memcpy(out, &shown, sizeof shown);
    return out + sizeof shown;
  }
};

// The one pass (streamMemoPiece) over one piece: stretches that are regular go as
// they stand, sixty-four or sixteen bytes at a time; the others byte by byte.
class PieceStream {
 public:
  PieceStream(std::string_view raw, char* out) : raw_(raw), out_(out) {}

  StreamedPiece run() {
    constexpr std::size_t size = sizeof(Bytes16);
    std::size_t at = 0;
    // The first stretch follows no byte: one that is no break stands before it.
    if (raw_.size() >= size) {
      std::array<char, size> before{};
      std::memcpy(before.data() + 1, raw_.data(), size - 1);
      if (!putStretch({load(0), text::byte_scan::load<Bytes16>(before.data())}, 0)) {
        return end(mark_);
      }
      at = size;
    }
    for (; at + 4 * size <= raw_.size(); at += 4 * size) {
      const Stretch stretches[4] = {stretchAt(at), stretchAt(at + size), stretchAt(at + 2 * size),
                                    stretchAt(at + 3 * size)};
      if (!anyMarked(stretches[0].irregular() | stretches[1].irregular() |
                     stretches[2].irregular() | stretches[3].irregular())) {
        for (const Stretch& stretch : stretches) out_ = stretch.put(out_);
        countFeeds(stretches[0].feeds() + stretches[1].feeds() + stretches[2].feeds() +
                       stretches[3].feeds(),
                   4 * size);
        continue;
      }
      for (std::size_t i = 0; i < 4; ++i) {
        if (!putStretch(stretches[i], at + i * size)) return end(mark_);
      }
    }
    for (; at + size <= raw_.size(); at += size) {
      if (!putStretch(stretchAt(at), at)) return end(mark_);
    }
    putBytes(at, raw_.size());
    return end(mark_);
  }

 private:
  // Lanes count to 255 at most: they are summed up before that.
  static constexpr std::size_t maxCountedBytes = 240 * sizeof(Bytes16);

  Bytes16 load(std::size_t at) const { return text::byte_scan::load<Bytes16>(raw_.data() + at); }
  Stretch stretchAt(std::size_t at) const { return {load(at), load(at - 1)}; }

  // One stretch at `at`, as it stands or byte by byte; false at an end mark.
  bool putStretch(const Stretch& stretch, std::size_t at) {
    if (anyMarked(stretch.irregular())) return putBytes(at, at + sizeof(Bytes16));
    out_ = stretch.put(out_);
    countFeeds(stretch.feeds(), sizeof(Bytes16));
    return true;
  }
  // The bytes [from, to) one by one, up to an end mark; false at the mark. A
  // break's 13 is written and its 10 not yet: its second byte is either the 10
  // that comes next, or, when the next byte is no 10, written before it.
  bool putBytes(std::size_t from, std::size_t to) {
    bool brokeLine = from > 0 && isBreak(raw_[from - 1]);
    for (std::size_t i = from; i < to; ++i) {
      const auto byte = static_cast<std::uint8_t>(raw_[i]);
      if (byte == endMarkByte && i + 1 < raw_.size() && raw_[i + 1] == endMarkByte) {
        mark_ = i;
        return false;
      }
      if (brokeLine) {
        *out_++ = '\n';
        brokeLine = false;
        if (byte == lineFeed) continue;
      }
      if (byte == lineFeed) continue;
      ++converted_;
      if (isBreak(static_cast<char>(byte))) {
        *out_++ = '\r';
        brokeLine = true;
      } else if (byte != 0) {
        *out_++ = static_cast<char>(byte);
      }
    }
    return true;
  }
  // The end of the piece at `taken`: a break there still wants its 10.
  StreamedPiece end(std::size_t taken) {
    if (taken > 0 && isBreak(raw_[taken - 1])) *out_++ = '\n';
    return {out_, converted_ + countedBytes(), taken};
  }

  void countFeeds(Bytes16 feeds, std::size_t bytes) {
    lineFeeds_ += feeds;
    counted_ += bytes;
    if (counted_ >= maxCountedBytes) {
      converted_ += countedBytes();
      counted_ = 0;
      lineFeeds_ = Bytes16{};
    }
  }
  // The bytes of the regular stretches counted, less their line feeds (as -1 each
  // in their lanes).
  std::size_t countedBytes() const {
    const Bytes16 counts = -lineFeeds_;
    std::uint64_t words[2];
    std::memcpy(words, &counts, sizeof words);
    // Sixteen lanes of at most 255, summed as four 16-bit sums in each word.
    constexpr std::uint64_t evenLanes = 0x00FF00FF00FF00FF;
    const std::uint64_t pairs = (words[0] & evenLanes) + ((words[0] >> 8) & evenLanes) +
                                (words[1] & evenLanes) + ((words[1] >> 8) & evenLanes);
    return counted_ - static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  }

  std::string_view raw_;
  char* out_;
  std::size_t mark_ = raw_.size();  // where an end mark stopped the piece
  std::size_t converted_ = 0;       // of the bytes taken one by one
  Bytes16 lineFeeds_{};
  std::size_t counted_ = 0;  // bytes of regular stretches not yet in converted_
};

}  // namespace

StreamedPiece streamMemoPiece(std::string_view raw, char* out) {
  return PieceStream(raw, out).run();
}

}  // namespace kalmirox::listing

// The memo pass (memo_pass.h) as a template over the width of its vectors, for
// memo_pass.cpp and the file compiled for a wider machine. Everything here has
// internal linkage and uses no inline function of a library header (only the
// compiler's builtins): each file gets its own copy of the code, compiled for its
// own machine, and no copy compiled with wide instructions can be the one the
// linker keeps for code that every machine runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/line_break_rule.h"
#include "listing/memo_pass.h"

namespace kalmirox::listing::memo_pass {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): one copy per machine, see above

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

using line_break::carriageReturn;
using line_break::lineFeed;
using line_break::softBreak;
constexpr std::uint8_t endMarkByte = 26;  // two of them end the text

constexpr bool isBreak(std::uint8_t byte) { return line_break::startsBreak(byte); }

template <class Bytes>
Bytes load(const char* at) {
  Bytes bytes;
  __builtin_memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// A vector as its 64-bit words, the first in memory first.
template <class Bytes>
struct Words {
  std::uint64_t word[sizeof(Bytes) / 8];
};
template <class Bytes>
Words<Bytes> wordsOf(Bytes bytes) {
  Words<Bytes> words;
  __builtin_memcpy(words.word, &bytes, sizeof words.word);
  return words;
}

// Whether a vector of marks (all ones or zero in each byte) marks any byte: a wide
// one folded in halves first, in the vector registers.
inline bool anyMarked(Bytes16 marks) {
  const Words<Bytes16> words = wordsOf(marks);
  return (words.word[0] | words.word[1]) != 0;
}
template <class Bytes>
struct HalfOf;
template <>
struct HalfOf<Bytes32> {
  using type = Bytes16;
};
template <class Bytes>
bool anyMarked(Bytes marks) {
  typename HalfOf<Bytes>::type halves[2];
  __builtin_memcpy(halves, &marks, sizeof halves);
  return anyMarked(halves[0] | halves[1]);
}

// The index of the first marked byte of a vector of marks that has one.
template <class Bytes>
std::size_t firstMarked(Bytes marks) {
  const Words<Bytes> words = wordsOf(marks);
  std::size_t i = 0;
  while (words.word[i] == 0) ++i;
  // A word's first byte in memory is its lowest on a little-endian machine, its
  // highest on a big-endian one.
  constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  const int zeros = littleEndian ? __builtin_ctzll(words.word[i]) : __builtin_clzll(words.word[i]);
  return 8 * i + static_cast<std::size_t>(zeros) / 8;
}

// The lanes of `bytes` one lane on, a NUL in the first: what a load one byte
// earlier would give, where there is no byte before.
template <std::size_t count, std::size_t... lanes>
struct ShiftOn : ShiftOn<count - 1, count - 1, lanes...> {};
template <std::size_t... lanes>
struct ShiftOn<0, lanes...> {
  template <class Bytes>
  static Bytes of(Bytes bytes) {
    return __builtin_shufflevector(Bytes{}, bytes, (lanes + sizeof...(lanes) - 1)...);
  }
};

// The marks of the first `count` lanes.
template <class Bytes>
Bytes firstLanes(std::size_t count) {
  Bytes lanes;
  for (std::size_t i = 0; i < sizeof(Bytes); ++i) lanes[i] = static_cast<std::uint8_t>(i);
  return reinterpret_cast<Bytes>(lanes < static_cast<std::uint8_t>(count));
}

// The bytes of a stretch, and as many that begin one byte before them.
template <class Bytes>
struct Stretch {
  Bytes bytes;
  Bytes before;

  Bytes feeds() const { return reinterpret_cast<Bytes>(bytes == lineFeed); }
  // The bytes that keep the stretch from being its own stream form: a NUL, a 26, a
  // line feed that follows no break, a byte after a break that is no line feed.
  Bytes irregular() const {
    // A break is 13 with or without the top bit.
    const auto afterBreak = reinterpret_cast<Bytes>((before & 0x7F) == carriageReturn);
    const auto other = reinterpret_cast<Bytes>((bytes == 0) | (bytes == endMarkByte));
    return (afterBreak ^ feeds()) | other;
  }
  // Its stream form when it is regular: its bytes, 141 made 13; stored whole.
  void put(char* out) const {
    const auto soft = reinterpret_cast<Bytes>(bytes == softBreak);
    const Bytes shown = bytes - (soft & std::uint8_t{softBreak - carriageReturn});
    __builtin_memcpy(out, &shown, sizeof shown);
  }
};

// The line feeds of regular stretches, counted a lane at a time: each stretch adds
// at most one to a lane, at most two stretches are added at once, and the lanes are
// summed up before any can pass 255.
template <class Bytes>
class FeedCount {
 public:
  // Adds the marks of `feeds` from `stretches` stretches; true when it is time to
  // sum up (take).
  bool add(Bytes feeds, int stretches) {
    lanes_ -= feeds;  // a mark is -1
    gain_ += stretches;
    return gain_ > 255 - 2;
  }
  // The sum of the lanes, which start again from zero.
  std::size_t take() {
    // Lanes of at most 255, summed as four 16-bit sums in each word.
    constexpr std::uint64_t evenLanes = 0x00FF00FF00FF00FF;
    std::uint64_t pairs = 0;
    for (std::uint64_t word : wordsOf(lanes_).word) {
      pairs += (word & evenLanes) + ((word >> 8) & evenLanes);
    }
    lanes_ = Bytes{};
    gain_ = 0;
    return static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  }

 private:
  Bytes lanes_{};
  int gain_ = 0;
};

// The pass, `Wide` bytes at a time. A stretch is regular when it holds no NUL and
// no 26, and its breaks and line feeds come in pairs: each line feed follows a break
// (13 or 141) and each break is followed by a line feed, the byte before the
// stretch and the one after it counted (the first stretch follows a NUL: a line
// feed first in the piece goes on its own). A regular stretch is its own stream form
// but for its 141s, which become 13s: it goes whole, two vectors at a time. The
// first byte that keeps a stretch from being regular goes on its own (putByte),
// after the regular bytes before it, and the next stretch starts behind it. The
// last bytes, fewer than a wide vector holds, go sixteen at a time, so that no
// vector is stored more than sixteen bytes past what is kept (a wide one stored
// ends where twice its raw bytes end, within the room the caller gives).
template <class Wide>
class Stream {
 public:
  Stream(const char* raw, std::size_t size, char* out, bool afterBreak)
      : raw_(raw), size_(size), out_(out), afterBreak_(afterBreak) {}

  StreamedPiece run() {
    constexpr std::size_t width = sizeof(Wide);
    std::size_t at = 0;
    // The first stretch follows no byte: a NUL stands before it. A block then goes in
    // whole vectors.
    if (size_ >= width && !step(openingStretch<Wide>(), width, wide_, at)) return end(at);
    while (at + width <= size_) {
      if (at + 2 * width <= size_) {
        const Stretch<Wide> first = stretchAt<Wide>(at);
        const Stretch<Wide> second = stretchAt<Wide>(at + width);
        if (!anyMarked(first.irregular() | second.irregular())) {
          first.put(out_);
          second.put(out_ + width);
          out_ += 2 * width;
          addRegular(wide_, first.feeds() + second.feeds(), 2 * width, 2);
          at += 2 * width;
          continue;
        }
      }
      if (!step(stretchAt<Wide>(at), width, wide_, at)) return end(at);
    }
    while (at < size_) {
      const std::size_t count = size_ - at < 16 ? size_ - at : 16;
      const Stretch<Bytes16> stretch = count < 16 ? copiedStretch<Bytes16>(at, count)
                                       : at > 0   ? stretchAt<Bytes16>(at)
                                                  : openingStretch<Bytes16>();
      if (!step(stretch, count, narrow_, at)) return end(at);
    }
    return end(size_);
  }

 private:
  template <class Bytes>
  Stretch<Bytes> stretchAt(std::size_t at) const {
    return {load<Bytes>(raw_ + at), load<Bytes>(raw_ + at - 1)};
  }
  template <class Bytes>
  Stretch<Bytes> openingStretch() const {
    const Bytes bytes = load<Bytes>(raw_);
    return {bytes, ShiftOn<sizeof(Bytes)>::of(bytes)};
  }
  // The stretch of the `count` bytes from `at`, and the byte before them (a NUL
  // before the first), through a copy: the lanes past them are NULs, stored and not
  // kept.
  template <class Bytes>
  Stretch<Bytes> copiedStretch(std::size_t at, std::size_t count) const {
    char copy[sizeof(Bytes) + 1] = {};
    if (at > 0) copy[0] = raw_[at - 1];
    __builtin_memcpy(copy + 1, raw_ + at, count);
    return {load<Bytes>(copy + 1), load<Bytes>(copy)};
  }

  // The first `count` bytes of `stretch` at `at` (the rest are stored and not
  // kept): its regular bytes up to the first irregular one, and that one on its
  // own. `at` ends behind them; false, and `at` at the mark, where an end mark begins.
  template <class Bytes>
  bool step(const Stretch<Bytes>& stretch, std::size_t count, FeedCount<Bytes>& feeds,
            std::size_t& at) {
    const Bytes irregular = count == sizeof(Bytes) ? stretch.irregular()
                                                   : stretch.irregular() & firstLanes<Bytes>(count);
    const std::size_t regular = anyMarked(irregular) ? firstMarked(irregular) : count;
    stretch.put(out_);
    out_ += regular;
    addRegular(feeds, stretch.feeds() & firstLanes<Bytes>(regular), regular, 1);
    at += regular;
    if (regular == count) return true;
    if (!putByte(at)) return false;
    ++at;
    return true;
  }

  // The byte at `at` on its own; false, and nothing written, where an end mark
  // begins. It is converted by the rule (line_break_rule.h) and written in its
  // stream form: NUL left out, 13 as 13 10. A break's 13 is written and its line
  // feed not yet: that goes before the next byte, which the rule drops when it is a
  // line feed. The piece before wrote the line feed of a break it ended in.
  bool putByte(std::size_t at) {
    const auto byte = static_cast<std::uint8_t>(raw_[at]);
    if (byte == endMarkByte && at + 1 < size_ &&
        static_cast<std::uint8_t>(raw_[at + 1]) == endMarkByte) {
      return false;
    }
    const std::uint8_t before = at > 0        ? static_cast<std::uint8_t>(raw_[at - 1])
                                : afterBreak_ ? carriageReturn
                                              : 0;
    if (at > 0 && isBreak(before)) *out_++ = '\n';
    const int converted = line_break::convertedByte(before, byte);
    if (converted < 0) return true;
    ++converted_;
    if (converted != 0) *out_++ = static_cast<char>(converted);
    if (converted == carriageReturn && !isBreak(byte)) *out_++ = '\n';
    return true;
  }

  // Counts `bytes` bytes of regular stretches, whose line feeds `feeds` marks.
  template <class Bytes>
  void addRegular(FeedCount<Bytes>& counter, Bytes feeds, std::size_t bytes, int stretches) {
    converted_ += bytes;
    if (counter.add(feeds, stretches)) converted_ -= counter.take();
  }

  // The end of the piece at `taken`: a break there still wants its line feed.
  StreamedPiece end(std::size_t taken) {
    if (taken > 0 && isBreak(static_cast<std::uint8_t>(raw_[taken - 1]))) *out_++ = '\n';
    converted_ -= wide_.take() + narrow_.take();
    return {out_, converted_, taken};
  }

  const char* raw_;
  std::size_t size_;
  char* out_;
  bool afterBreak_;  // the piece follows a 13 or 141 of the piece before
  // The bytes of the converted piece: those taken on their own and those of regular
  // stretches, less the line feeds counted and summed up.
  std::size_t converted_ = 0;
  FeedCount<Wide> wide_;
  FeedCount<Bytes16> narrow_;  // of the last bytes, sixteen at a time
};

}  // namespace
}  // namespace kalmirox::listing::memo_pass

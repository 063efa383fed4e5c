// Finding bytes in a text sixteen at a time: the stream looks for the bytes that
// act on the console, the memo conversion for its line-break bytes. Long texts are
// almost all plain, so the search costs under one instruction per byte instead of
// a few. The vectors are the compiler's generic ones (GCC and Clang), which become
// the machine's own where it has them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace kalmirox::text {

namespace byte_scan {
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

template <class Bytes>
Bytes load(const char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// The marks of the bytes `hits` picks, all ones in each, as the words of the stretch.
template <class Bytes, class Hits>
std::array<std::uint64_t, sizeof(Bytes) / 8> marks(Bytes bytes, Hits hits) {
  const auto marked = hits(bytes);
  std::array<std::uint64_t, sizeof(Bytes) / 8> words;
  std::memcpy(words.data(), &marked, sizeof words);
  return words;
}

// A word's first byte in memory is its lowest on a little-endian machine, its
// highest on a big-endian one.
constexpr bool littleEndian = std::endian::native == std::endian::little;

// The index of the first marked byte of a word that has one.
inline std::size_t firstMarkedIn(std::uint64_t word) {
  const int zeros = littleEndian ? std::countr_zero(word) : std::countl_zero(word);
  return static_cast<std::size_t>(zeros) / 8;
}

// The word without the marks of its first `count` bytes (fewer than eight).
inline std::uint64_t withoutFirstBytes(std::uint64_t word, std::size_t count) {
  const std::uint64_t all = ~std::uint64_t{0};
  return word & (littleEndian ? all << (8 * count) : all >> (8 * count));
}

// The index of the first byte of `bytes` that `hits` marks, or sizeof(Bytes).
template <class Bytes, class Hits>
std::size_t firstMarked(Bytes bytes, Hits hits) {
  const auto words = marks(bytes, hits);
  if (words[0] != 0) return firstMarkedIn(words[0]);
  if constexpr (sizeof(Bytes) == 16) {
    if (words[1] != 0) return 8 + firstMarkedIn(words[1]);
  }
  return sizeof(Bytes);
}

// The same, from the byte `skip` on.
template <class Bytes, class Hits>
std::size_t firstMarkedFrom(Bytes bytes, Hits hits, std::size_t skip) {
  auto words = marks(bytes, hits);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::uint64_t word = words[i];
    if (skip >= 8 * (i + 1)) continue;
    if (skip > 8 * i) word = withoutFirstBytes(word, skip - 8 * i);
    if (word != 0) return 8 * i + firstMarkedIn(word);
  }
  return sizeof(Bytes);
}

// Searches a stretch of `Bytes` at a time from `at`; the last stretch that ends
// with the text is taken when it lies wholly at or after `from`.
template <class Bytes, class Hits>
std::size_t searchBy(std::string_view text, std::size_t from, std::size_t& at, Hits hits) {
  constexpr std::size_t width = sizeof(Bytes);
  for (; at + width <= text.size(); at += width) {
    std::size_t found = firstMarked(load<Bytes>(text.data() + at), hits);
    if (found < width) return at + found;
  }
  if (at < text.size() && text.size() >= from + width) {
    const std::size_t start = text.size() - width;
    std::size_t found = firstMarkedFrom(load<Bytes>(text.data() + start), hits, at - start);
    at = text.size();
    return found < width ? start + found : text.size();
  }
  return at < text.size() ? std::string_view::npos : text.size();
}

// Copies the n bytes at `from` (sizeof(Piece) <= n <= 2 * sizeof(Piece)) to `out` as
// two pieces of one size that may overlap, all inside the range, without a call;
// returns the two pieces, for a caller that looks at the bytes as well.
template <class Piece>
std::pair<Piece, Piece> copyTwoPieces(const char* from, std::size_t n, char* out) {
  Piece head;
  Piece tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(out, &head, sizeof head);
  std::memcpy(out + n - sizeof tail, &tail, sizeof tail);
  return {head, tail};
}

// Copies n <= 32 bytes so: for short texts, a call to copy a varying size would cost
// more than the work around it.
inline void copyShort(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    copyTwoPieces<Bytes16>(from, n, to);
  } else if (n >= 8) {
    copyTwoPieces<std::uint64_t>(from, n, to);
  } else if (n >= 4) {
    copyTwoPieces<std::uint32_t>(from, n, to);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
}  // namespace byte_scan

// The offset of the first byte at or after `from` that `hits` picks, or the size
// when there is none. `hits` is one generic test, taken both on a vector of bytes
// (marking each byte it picks) and on a single byte, such as
// `[](auto bytes) { return bytes < 14; }`.
template <class Hits>
std::size_t findFirstHit(std::string_view text, std::size_t from, Hits hits) {
  std::size_t at = from;
  std::size_t found = byte_scan::searchBy<byte_scan::Bytes16>(text, from, at, hits);
  if (found != std::string_view::npos) return found;
  found = byte_scan::searchBy<byte_scan::Bytes8>(text, from, at, hits);
  if (found != std::string_view::npos) return found;
  // Four to seven bytes: their first and last four, which may overlap, as one
  // vector; a hit among the last four that is also among the first shows there first.
  if (const std::size_t rest = text.size() - at; rest >= 4) {
    byte_scan::Bytes8 halves;
    std::memcpy(&halves, text.data() + at, 4);
    std::memcpy(reinterpret_cast<char*>(&halves) + 4, text.data() + text.size() - 4, 4);
    const std::size_t marked = byte_scan::firstMarked(halves, hits);
    if (marked == sizeof halves) return text.size();
    return marked < 4 ? at + marked : text.size() - 4 + (marked - 4);
  }
  while (at < text.size() && !hits(static_cast<std::uint8_t>(text[at]))) ++at;
  return at;
}

}  // namespace kalmirox::text

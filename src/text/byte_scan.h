// Finding bytes in a text sixteen at a time: the stream looks for the bytes that
// act on the console, the memo conversion for its line-break bytes. Long texts are
// almost all plain, so the search costs under one instruction per byte instead of
// a few. The vectors are the compiler's generic ones (GCC and Clang), which become
// the machine's own where it has them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The index of the first byte from `skip` on that `hits` marks in `bytes`, or
// sizeof(Bytes) when none is marked.
template <class Bytes, class Hits>
std::size_t firstMarked(Bytes bytes, Hits hits, std::size_t skip) {
  const auto marks = hits(bytes);  // all ones in each marked byte
  std::uint64_t words[sizeof(Bytes) / 8];
  std::memcpy(words, &marks, sizeof words);
  for (std::size_t i = 0; i < sizeof(Bytes) / 8; ++i) {
    std::uint64_t word = words[i];
    if (skip >= 8 * (i + 1)) continue;
    if (skip > 8 * i) word &= ~std::uint64_t{0} << (8 * (skip - 8 * i));
    if (word != 0) return 8 * i + static_cast<std::size_t>(std::countr_zero(word)) / 8;
  }
  return sizeof(Bytes);
}

// Searches a stretch of `Bytes` at a time from `at`; the last stretch that ends
// with the text is taken when it lies wholly at or after `from`.
template <class Bytes, class Hits>
std::size_t searchBy(std::string_view text, std::size_t from, std::size_t& at, Hits hits) {
  constexpr std::size_t width = sizeof(Bytes);
  for (; at + width <= text.size(); at += width) {
    std::size_t found = firstMarked(load<Bytes>(text.data() + at), hits, 0);
    if (found < width) return at + found;
  }
  if (at < text.size() && text.size() >= from + width) {
    const std::size_t start = text.size() - width;
    std::size_t found = firstMarked(load<Bytes>(text.data() + start), hits, at - start);
    at = text.size();
    return found < width ? start + found : text.size();
  }
  return at < text.size() ? std::string_view::npos : text.size();
}
}  // namespace byte_scan

// The offset of the first byte at or after `from` that `isHit` picks, or the size
// when there is none. `hits` marks the same bytes in a generic vector of bytes
// (such as `[](auto v) { return v < 14; }`).
template <class Hits, class IsHit>
std::size_t findFirstHit(std::string_view text, std::size_t from, Hits hits, IsHit isHit) {
  std::size_t at = from;
  std::size_t found = byte_scan::searchBy<byte_scan::Bytes16>(text, from, at, hits);
  if (found != std::string_view::npos) return found;
  found = byte_scan::searchBy<byte_scan::Bytes8>(text, from, at, hits);
  if (found != std::string_view::npos) return found;
  while (at < text.size() && !isHit(static_cast<std::uint8_t>(text[at]))) ++at;
  return at;
}

}  // namespace kalmirox::text

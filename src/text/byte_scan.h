// Finding bytes in a text eight at a time: the stream looks for the bytes that act
// on the console, the memo conversion for its line-break bytes. Long texts are
// almost all plain, so the search costs about one instruction per byte instead of
// a few.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kalmirox::text {

// Word masks over the eight bytes of a word, the first byte lowest: a mark is the
// high bit of a byte. A mask marks its lowest hit exactly and no byte below it; it
// may mark bytes above a hit as well (a borrow runs upwards), which the search
// never looks at.
namespace byte_masks {
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highBits = 0x8080808080808080u;

// The bytes below `limit`, which is at most 128.
constexpr std::uint64_t below(std::uint64_t word, std::uint8_t limit) {
  return (word - limit * ones) & ~word & highBits;
}
// The bytes equal to `byte`.
constexpr std::uint64_t equal(std::uint64_t word, std::uint8_t byte) {
  return below(word ^ (byte * ones), 1);
}
}  // namespace byte_masks

// The offset of the first byte at or after `from` that `isHit` picks, or the size
// when there is none. `hits` is a word mask (above) that marks exactly the bytes
// `isHit` picks, up to its lowest hit.
template <class Hits, class IsHit>
std::size_t findFirstHit(std::string_view bytes, std::size_t from, Hits hits, IsHit isHit) {
  const std::size_t size = bytes.size();
  auto wordAt = [&](std::size_t offset) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 8);
    return word;
  };
  auto firstMarked = [](std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  };
  std::size_t at = from;
  for (; at + 8 <= size; at += 8) {
    if (std::uint64_t mask = hits(wordAt(at))) return at + firstMarked(mask);
  }
  if (at >= size) return size;
  if (size >= from + 8) {
    // The last bytes: the word that ends with them, less the bytes before `at`,
    // which were searched: they hold no hit, so no mark and no borrow either.
    std::uint64_t mask = hits(wordAt(size - 8)) >> (8 * (at - (size - 8)));
    return mask != 0 ? at + firstMarked(mask) : size;
  }
  while (at < size && !isHit(static_cast<std::uint8_t>(bytes[at]))) ++at;
  return at;
}

}  // namespace kalmirox::text

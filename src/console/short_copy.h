// Copies of short texts into the stream's buffer that look at their bytes as they
// copy them: the stream's and the listing's direct road's (console.h) common case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/byte_scan.h"

namespace kalmirox::console::detail {

// Whether a word holds a byte below 14 (one that acts on the stream): a byte b < 14
// borrows into its top bit in b - 14 while its own top bit is clear; a byte of 14 or
// more sets no top bit there unless a byte before it borrowed, which only happens
// after a hit.
template <class Word>
bool holdsActingByte(Word word) {
  constexpr Word ones = static_cast<Word>(0x0101010101010101);
  constexpr Word tops = static_cast<Word>(0x8080808080808080);
  return ((word - ones * 14) & ~word & tops) != 0;
}

using text::byte_scan::copyTwoPieces;

// Copies a text of at most 32 bytes to `out`, and tells whether a byte of it acts
// on the stream (then the bytes at `out` are not its stream form).
inline bool copyShortText(std::string_view bytes, char* out) {
  const std::size_t n = bytes.size();
  const char* from = bytes.data();
  if (n >= 16) {
    using text::byte_scan::Bytes16;
    auto [head, tail] = copyTwoPieces<Bytes16>(from, n, out);
    const auto acting = (head < 14) | (tail < 14);
    std::uint64_t words[2];
    std::memcpy(words, &acting, sizeof words);
    return (words[0] | words[1]) != 0;
  }
  if (n >= 8) {
    auto [head, tail] = copyTwoPieces<std::uint64_t>(from, n, out);
    return holdsActingByte(head) || holdsActingByte(tail);
  }
  if (n >= 4) {
    auto [head, tail] = copyTwoPieces<std::uint32_t>(from, n, out);
    return holdsActingByte(head) || holdsActingByte(tail);
  }
  bool acting = false;
  for (std::size_t i = 0; i < n; ++i) {
    acting |= static_cast<std::uint8_t>(from[i]) < 14;
    out[i] = from[i];
  }
  return acting;
}

// The longest text that copyShortText takes.
constexpr std::size_t shortTextSize = 32;

}  // namespace kalmirox::console::detail

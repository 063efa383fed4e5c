// The word-wide search finds what a byte-by-byte search finds, from every start,
// at every length, whatever bytes lie around the hit.
#include "text/byte_scan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kalmirox::text {
namespace {

using namespace std::string_view_literals;

std::size_t byteByByte(std::string_view bytes, std::size_t from, bool (*isHit)(std::uint8_t)) {
  auto found = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                            [&](char c) { return isHit(static_cast<std::uint8_t>(c)); });
  return static_cast<std::size_t>(found - bytes.begin());
}

TEST(ByteScanTest, FindsTheFirstHitAsAByteByByteSearchDoes) {
  struct Search {
    const char* name;
    std::uint64_t (*hits)(std::uint64_t);
    bool (*isHit)(std::uint8_t);
  } searches[] = {
      {"below 14", [](std::uint64_t w) { return byte_masks::below(w, 14); },
       [](std::uint8_t b) { return b < 14; }},
      {"10 or 141",
       [](std::uint64_t w) { return byte_masks::equal(w, 10) | byte_masks::equal(w, 141); },
       [](std::uint8_t b) { return b == 10 || b == 141; }},
  };
  // Bytes next to the hits' edges: a borrow from a hit must not hide or fake one.
  const std::string_view alphabet = "\x00\x01\x09\x0A\x0B\x0D\x0E\x0F\x7F\x80\x8C\x8D\x8E\xFF a"sv;
  std::mt19937 random(11);
  for (const Search& search : searches) {
    SCOPED_TRACE(search.name);
    for (int round = 0; round < 20000; ++round) {
      std::string bytes(static_cast<std::size_t>(round % 40), 'x');
      for (int i = round % 4; i > 0 && !bytes.empty(); --i) {
        bytes[random() % bytes.size()] = alphabet[random() % alphabet.size()];
      }
      const std::size_t from = bytes.empty() ? 0 : random() % (bytes.size() + 1);
      ASSERT_EQ(findFirstHit(bytes, from, search.hits, search.isHit),
                byteByByte(bytes, from, search.isHit))
          << ::testing::PrintToString(bytes) << " from " << from;
    }
  }
}

}  // namespace
}  // namespace kalmirox::text

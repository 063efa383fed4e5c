// The vector-wide search finds what a byte-by-byte search finds, from every start,
// at every length, whatever bytes lie around the hit.
#include "text/byte_scan.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kalmirox::text {
namespace {

using namespace std::string_view_literals;

template <class Hits, class IsHit>
void expectSameAsByteByByte(Hits hits, IsHit isHit) {
  // Bytes at the edges of the searches' ranges, next to plain ones.
  const std::string_view alphabet = "\x00\x01\x09\x0A\x0B\x0D\x0E\x0F\x7F\x80\x8C\x8D\x8E\xFF a"sv;
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(static_cast<std::size_t>(round % 70), 'x');
    for (int i = round % 4; i > 0 && !bytes.empty(); --i) {
      bytes[random() % bytes.size()] = alphabet[random() % alphabet.size()];
    }
    const std::size_t from = random() % (bytes.size() + 1);
    auto expected = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                 [&](char c) { return isHit(static_cast<std::uint8_t>(c)); });
    ASSERT_EQ(findFirstHit(bytes, from, hits), static_cast<std::size_t>(expected - bytes.begin()))
        << ::testing::PrintToString(bytes) << " from " << from;
  }
}

TEST(ByteScanTest, FindsTheFirstHitAsAByteByByteSearchDoes) {
  {
    SCOPED_TRACE("below 14");
    expectSameAsByteByByte([](auto v) { return v < 14; }, [](std::uint8_t b) { return b < 14; });
  }
  {
    SCOPED_TRACE("10 or 141");
    expectSameAsByteByByte([](auto v) { return (v == 10) | (v == 141); },
                           [](std::uint8_t b) { return b == 10 || b == 141; });
  }
}

}  // namespace
}  // namespace kalmirox::text

// Memo line breaks: LF removed, 141 turned into CR, nothing else changed.
#include "listing/line_breaks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "run/run_state.h"

namespace kalmirox::listing {
namespace {

using namespace std::string_view_literals;

TEST(LineBreaksTest, HardAndSoftBreaksBecomeOneCarriageReturn) {
  run::RunState state;
  struct Case {
    const char* name;
    std::string_view before, after;
  } cases[] = {
      {"hard break", "one\r\ntwo", "one\rtwo"},
      {"soft break", "one\x8D\ntwo", "one\rtwo"},
      {"lone line feed", "a\nb", "ab"},
      {"lone 141",
       "a\x8D"
       "b",
       "a\rb"},
      {"only line feeds", "\n\n\n", ""},
      {"other bytes stay", "\0\x1A\x8C\x8E\xFF"sv, "\0\x1A\x8C\x8E\xFF"sv},
      {"nothing to do", "plain", "plain"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::TextValue s(c.before);
    convertLineBreaks(s);
    EXPECT_EQ(s.view(), c.after);
    EXPECT_EQ(text::theStore().used(), text::roomFor(static_cast<int>(c.after.size())));
  }
}

// Texts made of the break bytes and their neighbours in value, densely or among
// long plain runs, from empty up to several thousand bytes (the conversion works
// on pieces of those), against the conversion done byte by byte.
TEST(LineBreaksTest, AgreesWithTheByteByByteConversionOnMixedTexts) {
  run::RunState state;
  const std::string alphabet = "a\n\r\x8D\x8C\x8E\x0B\x09\x01";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    const int longest = round % 50 == 0 ? 20000 : 600;
    std::string before(std::uniform_int_distribution(0, longest)(random), 'x');
    const int plainShare = round % 3 == 0 ? 0 : 30;  // of every 31 bytes
    for (char& c : before) {
      if (std::uniform_int_distribution(0, 30)(random) < plainShare) continue;
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    std::string expected;
    for (char c : before) {
      if (c == '\n') continue;
      expected += c == '\x8D' ? '\r' : c;
    }
    text::TextValue s{std::string_view(before)};
    convertLineBreaks(s);
    ASSERT_EQ(s.view(), expected) << "round " << round;
  }
  EXPECT_EQ(text::theStore().used(), 0);
}

}  // namespace
}  // namespace kalmirox::listing

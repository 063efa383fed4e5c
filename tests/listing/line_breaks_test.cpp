// Memo line breaks: LF removed, 141 turned into CR, nothing else changed.
#include "listing/line_breaks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "console/console.h"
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

// The one pass from a memo text's raw bytes to its stream form agrees with the
// conversion of the bytes before the first end mark followed by the console's own
// stream form, and counts the converted bytes: texts of break pairs, lone breaks,
// NULs, bytes 26 and plain runs, across the edges of the stretches.
TEST(LineBreaksTest, StreamingAPieceIsConvertingItAndWritingItOnTheStream) {
  run::RunState state;
  const std::string alphabet = "a\n\r\x8D\t";
  std::mt19937 random(9);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string raw(std::uniform_int_distribution(0, round % 100 == 0 ? 9000 : 600)(random), 'x');
    const int plainShare = round % 4 == 0 ? 0 : 40;  // of every 41 bytes
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (std::uniform_int_distribution(0, 40)(random) < plainShare) continue;
      if (i + 1 < raw.size() && std::uniform_int_distribution(0, 2)(random) == 0) {
        raw[i] = std::uniform_int_distribution(0, 1)(random) == 0 ? '\r' : '\x8D';
        raw[++i] = '\n';  // a break pair, as memo texts mostly hold them
        continue;
      }
      const int kind = std::uniform_int_distribution(0, 39)(random);
      raw[i] = kind < 4   ? '\0'
               : kind < 6 ? '\x1A'
                          : alphabet[std::uniform_int_distribution<std::size_t>(
                                0, alphabet.size() - 1)(random)];
    }
    const std::size_t mark = std::min(raw.find("\x1A\x1A"), raw.size());
    text::TextValue converted{std::string_view(raw).substr(0, mark)};
    convertLineBreaks(converted);
    std::string expected(2 * raw.size() + 2, '\0');
    char* expectedEnd = console::putTextLine(converted.view(), expected.data());
    expected.resize(static_cast<std::size_t>(expectedEnd - expected.data()) - 2);  // no line end

    std::string streamed(2 * raw.size() + 16, '\0');
    const StreamedPiece piece = streamMemoPiece(raw, streamed.data());
    streamed.resize(static_cast<std::size_t>(piece.end - streamed.data()));
    ASSERT_EQ(streamed, expected);
    ASSERT_EQ(piece.converted, converted.view().size());
    ASSERT_EQ(piece.taken, mark);
  }
  // Thousands of stretches, each with a line feed in every other byte.
  std::string pairs;
  for (int i = 0; i < 5000; ++i) pairs += "\r\n";
  std::string streamed(2 * pairs.size() + 16, '\0');
  const StreamedPiece piece = streamMemoPiece(pairs, streamed.data());
  EXPECT_EQ(
      std::string_view(streamed.data(), static_cast<std::size_t>(piece.end - streamed.data())),
      pairs);
  EXPECT_EQ(piece.converted, 5000u);
  EXPECT_EQ(piece.taken, pairs.size());
}

}  // namespace
}  // namespace kalmirox::listing

// Memo line breaks: 141 turned into CR, LF removed after a CR or 141 and turned
// into CR elsewhere, nothing else changed; on the step-by-step road and in the one
// pass into the stream, at every vector width.
#include "listing/line_breaks.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "listing/memo_pass.h"
#include "run/run_state.h"

namespace kalmirox::listing {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The conversion byte by byte, as the rule says it: a 10 that follows a 13 or 141
// of the raw text (or the break before it, `afterBreak`) goes, every other 10 and
// every 141 becomes 13.
std::string convertedByteByByte(std::string_view raw, bool afterBreak) {
  std::string converted;
  bool followsBreak = afterBreak;
  for (char c : raw) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 10 && followsBreak) {
      // the second byte of a break
    } else if (byte == 10 || byte == 141) {
      converted += '\r';
    } else {
      converted += c;
    }
    followsBreak = byte == 13 || byte == 141;
  }
  return converted;
}

TEST(LineBreaksTest, BreakPairsBecomeOneCarriageReturnAndALoneLineFeedOneToo) {
  run::RunState state;
  struct Case {
    const char* name;
    std::string_view before, after;
    bool afterBreak = false;
  } cases[] = {
      {"hard break", "one\r\ntwo", "one\rtwo"},
      {"soft break", "one\x8D\ntwo", "one\rtwo"},
      {"lone line feed", "a\nb", "a\rb"},
      {"line feed first", "\nab", "\rab"},
      {"line feed last", "ab\n", "ab\r"},
      {"two line feeds: an empty line", "a\n\nb", "a\r\rb"},
      {"hard break, then a line feed", "a\r\n\nb", "a\r\rb"},
      {"soft break, then a line feed", "a\x8D\n\nb", "a\r\rb"},
      {"line feed, then a hard break", "a\n\r\nb", "a\r\rb"},
      {"line feed before a 13 alone", "a\n\rb", "a\r\rb"},
      {"only line feeds", "\n\n\n", "\r\r\r"},
      {"lone 141",
       "a\x8D"
       "b",
       "a\rb"},
      {"a line feed first follows the break before the text", "\nab", "ab", true},
      {"only its first one", "\n\nab", "\rab", true},
      {"the break before does not reach past the first byte", "a\nb", "a\rb", true},
      {"other bytes stay", "\0\x1A\x8C\x8E\xFF\x0A\x8D"sv, "\0\x1A\x8C\x8E\xFF\r\r"sv},
      {"nothing to do", "plain", "plain"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::TextValue s(c.before);
    convertLineBreaks(s, c.afterBreak);
    EXPECT_EQ(s.view(), c.after);
    EXPECT_EQ(s.view(), convertedByteByByte(c.before, c.afterBreak));
    EXPECT_EQ(text::theStore().used(), text::roomFor(static_cast<int>(c.after.size())));
  }
}

// Texts made of the break bytes and their neighbours in value, densely or among
// long plain runs, from empty up to several thousand bytes (the conversion works
// on pieces of those, and a break at a piece's end must reach the next one),
// against the conversion done byte by byte.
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
    // Breaks on the seams of the 4096-byte pieces, which the conversion carries over.
    for (std::size_t seam = 4095; seam + 1 < before.size(); seam += 4096) {
      before.replace(seam, 2, round % 2 == 0 ? "\r\n" : "\x8D\n");
    }
    const bool afterBreak = round % 4 == 1;
    text::TextValue s{std::string_view(before)};
    convertLineBreaks(s, afterBreak);
    ASSERT_EQ(s.view(), convertedByteByByte(before, afterBreak)) << "round " << round;
  }
  EXPECT_EQ(text::theStore().used(), 0);
}

// ---- the one pass from a memo text's raw bytes into the stream ----------------

// A pass, and why it cannot run here (empty when it can).
struct PassCase {
  const char* name;
  memo_pass::Pass pass;
  std::string missing;
};

StreamedPiece chosenPass(const char* raw, std::size_t size, char* out, bool afterBreak) {
  return streamMemoPiece(std::string_view(raw, size), out, afterBreak);
}

std::vector<PassCase> passCases() {
  std::vector<PassCase> cases = {{"chosen", chosenPass, ""}, {"by16", memo_pass::by16, ""}};
#if defined(KALMIROX_WIDE_MEMO_PASSES)
  cases.push_back({"by32", memo_pass::by32,
                   __builtin_cpu_supports("avx2") ? "" : "this processor has no AVX2"});
#endif
  return cases;
}

// Each pass agrees with the conversion of the bytes before the first end mark
// followed by the console's own stream form, counts the converted bytes and the
// bytes taken, reads nothing outside the piece and writes nothing past its room.
// After a piece that ended in a break (`afterBreak`), that piece's stream form
// wrote the break's 13 10: a line feed first in this one only goes.
class MemoPassTest : public testing::TestWithParam<PassCase> {
 protected:
  void SetUp() override {
    if (!GetParam().missing.empty()) GTEST_SKIP() << GetParam().missing;
  }

  // The piece `raw`, placed `offset` bytes past a 64-byte boundary and ending where
  // its storage ends, so that a read past it is seen by the address sanitizer.
  static void expectStreamedAsConverted(std::string_view raw, std::size_t offset = 0,
                                        bool afterBreak = false) {
    const std::size_t mark = std::min(raw.find("\x1A\x1A"), raw.size());
    text::TextValue converted{raw.substr(0, mark)};
    convertLineBreaks(converted, afterBreak);
    std::string expected(2 * raw.size() + 2, '\0');
    char* expectedEnd = console::putTextLine(converted.view(), expected.data());
    expected.resize(static_cast<std::size_t>(expectedEnd - expected.data()) - 2);  // no line end

    constexpr std::align_val_t alignment{64};
    std::unique_ptr<char, void (*)(char*)> storage(
        static_cast<char*>(::operator new(offset + raw.size() + 1, alignment)),
        [](char* bytes) { ::operator delete(bytes, alignment); });
    char* piece = storage.get() + offset;
    std::memcpy(piece, raw.data(), raw.size());
    // The room the pass is promised, and a guard behind it that must stay as it is.
    const std::size_t room = 2 * raw.size() + 16;
    const std::string guard(64, '\x5A');
    std::string streamed(room + guard.size(), '\0');
    std::memcpy(streamed.data() + room, guard.data(), guard.size());

    const StreamedPiece result = GetParam().pass(piece, raw.size(), streamed.data(), afterBreak);
    ASSERT_EQ(std::string_view(streamed).substr(room), guard) << "written past the room";
    ASSERT_LE(result.end, streamed.data() + room);
    ASSERT_EQ(
        std::string_view(streamed.data(), static_cast<std::size_t>(result.end - streamed.data())),
        expected);
    ASSERT_EQ(result.converted, converted.view().size());
    ASSERT_EQ(result.taken, mark);
  }

  run::RunState state_;
};

// Pieces of 0 to 200 bytes at every offset from a 64-byte boundary, drawn from the
// bytes that act (13, 141, 10, NUL, 26) among a few plain ones, with break pairs as
// memo texts mostly hold them.
TEST_P(MemoPassTest, AgreesOnDensePiecesOfEveryLengthAtEveryOffset) {
  std::mt19937 random(11);
  const std::string acting = "\r\x8D\n\0\x1A"s;
  for (std::size_t size = 0; size <= 200; ++size) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      std::string raw(size, 'x');
      const int actingShare = static_cast<int>(offset % 4) + 1;  // of every 8 bytes
      for (std::size_t i = 0; i < size; ++i) {
        const int kind = std::uniform_int_distribution(0, 7)(random);
        if (kind >= actingShare) continue;
        if (kind == 0 && i + 1 < size) {
          raw[i] = std::uniform_int_distribution(0, 1)(random) == 0 ? '\r' : '\x8D';
          raw[++i] = '\n';
          continue;
        }
        raw[i] = acting[std::uniform_int_distribution<std::size_t>(0, acting.size() - 1)(random)];
      }
      const bool afterBreak = offset % 3 == 0;
      SCOPED_TRACE(testing::Message() << "size " << size << ", offset " << offset);
      expectStreamedAsConverted(raw, offset, afterBreak);
    }
  }
}

// Plain pieces with one motif at every position, so that each lands on every seam
// of every vector width: first lane, last lane, and split across two stretches.
TEST_P(MemoPassTest, AgreesOnEveryMotifAtEveryPosition) {
  const std::string_view motifs[] = {"\r\n",     "\x8D\n",       "\r",       "\x8D",   "\n",
                                     "\0"sv,     "\x1A",         "\x1A\x1A", "\r\r\n", "\n\r",
                                     "\r\n\r\n", "\x1A\r\n\x1A", "\n\n",     "\r\n\n", "\x8D\n\n",
                                     "\n\r\n",   "\n\x8D"};
  for (std::size_t size = 1; size <= 200; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (std::string_view motif : motifs) {
        std::string raw(size, 'y');
        raw.replace(at, std::min(motif.size(), size - at), motif.substr(0, size - at));
        SCOPED_TRACE(testing::Message() << "size " << size << ", motif at " << at);
        expectStreamedAsConverted(raw);
        if (at == 0) expectStreamedAsConverted(raw, 0, true);
      }
    }
  }
}

// Texts of break pairs, lone breaks, NULs, bytes 26 and plain runs, up to several
// thousand bytes.
TEST_P(MemoPassTest, AgreesOnMixedTexts) {
  const std::string alphabet = "a\n\n\r\x8D\t";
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
    expectStreamedAsConverted(raw, static_cast<std::size_t>(round % 64), round % 5 == 0);
  }
}

// Long regular pieces, whose line feeds are counted lane by lane and summed up
// before a lane can overflow: a line feed in every other byte, in the same lanes
// stretch after stretch, and lines of a few words, ended by a mark or not.
TEST_P(MemoPassTest, CountsTheLineFeedsOfLongPieces) {
  std::string pairs;
  for (int i = 0; i < 16000; ++i) pairs += "\r\n";  // texts hold at most 32767 bytes
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += i % 3 == 0 ? "a few words\x8D\n" : "more words\r\n";
  for (const std::string& raw : {pairs, lines, "x" + pairs, lines + "\x1A\x1A" + pairs}) {
    for (std::size_t offset : {0, 1, 17}) expectStreamedAsConverted(raw, offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, MemoPassTest, testing::ValuesIn(passCases()),
                         [](const testing::TestParamInfo<PassCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kalmirox::listing

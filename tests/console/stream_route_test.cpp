// The stream route: the bytes that reach standard output for items, line ends and
// control bytes, and the fit rule at 80 columns.
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

#include "console/console_state.h"
#include "console/console_test_support.h"
#include "run/run_state.h"

namespace kalmirox::console {
namespace {

using namespace std::string_view_literals;

// A run whose console writes the stream route into a string; `held`: it holds its
// bytes, as while standard output may be the table.
class StreamConsole {
 public:
  explicit StreamConsole(bool held = false) {
    ConsoleSetup setup;
    setup.stream = &out_;
    setup.holdStream = held;
    theConsole().setUp(setup);
  }
  std::string written() {
    theConsole().flushOutput();
    return out_.bytes();
  }
  // What has reached the string so far, without a flush.
  const std::string& arrived() const { return out_.bytes(); }

 private:
  StringSink out_;  // outlives the run, which writes what it holds at its end
  run::RunState state_;
};

TEST(StreamRouteTest, ByteTableDropsNulExpandsLineBreaksAndCountsColumns) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string_view expected;
    int column;
  } cases[] = {
      {"NUL is dropped and not counted", "A\0B"sv, "AB", 3},
      {"runs of NUL longer than a word", "A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0B\0\0\0"sv, "AB", 3},
      {"CR becomes CR LF", "A\rB", "A\r\nB", 2},
      {"LF becomes CR LF", "A\nB", "A\r\nB", 2},
      {"VT resets the column", "AB\x0B", "AB\x0B", 1},
      {"FF resets the column", "ABC\x0C", "ABC\x0C", 1},
      {"tab from column 1", "\t", "\t", 9},
      {"tab from column 8", "1234567\t", "1234567\t", 9},
      {"tab from column 9", "12345678\t", "12345678\t", 17},
      {"bell, end-of-file byte and 255 are plain", "\x07\x1A\xFF", "\x07\x1A\xFF", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      StreamConsole console;
      for (char byte : c.bytes) theConsole().writeByte(static_cast<std::uint8_t>(byte));
      EXPECT_EQ(theConsole().outputColumn(), c.column);
      EXPECT_EQ(console.written(), c.expected);
    }
    {
      StreamConsole console;  // the same bytes as one text item take the fast path
      writeItem(c.bytes, false);
      EXPECT_EQ(theConsole().outputColumn(), c.column);
      EXPECT_EQ(console.written(), c.expected);
    }
  }
}

// The item path scans and copies vectors; byte by byte is the reference. Texts of
// every length up to 40 and a few far longer, with the bytes that act placed
// anywhere among plain ones.
TEST(StreamRouteTest, ItemsWriteWhatTheirBytesWriteOneByOne) {
  std::mt19937 random(7);
  const std::string_view alphabet = "ab\x01\x08\x0E\xFF\0\t\n\x0B\x0C\r"sv;
  for (int round = 0; round < 4000; ++round) {
    // Now and then a text longer than the stream writes in one go.
    std::string bytes(static_cast<std::size_t>(round % 500 == 0 ? 40000 : round % 41), 'x');
    // Mostly plain texts, so that the word-wide paths run to their ends.
    const int acting = bytes.size() > 100 ? 3000 : round % 3 == 0 ? 0 : 1 + round % 2;
    for (int i = 0; i < acting && !bytes.empty(); ++i) {
      bytes[random() % bytes.size()] = alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE(::testing::PrintToString(bytes));
    std::string oneByOne;
    int column = 0;
    {
      StreamConsole console;
      for (char byte : bytes) theConsole().writeByte(static_cast<std::uint8_t>(byte));
      column = theConsole().outputColumn();
      oneByOne = console.written();
    }
    StreamConsole console;
    writeItem(std::string_view(bytes), false);
    EXPECT_EQ(theConsole().outputColumn(), column);
    ASSERT_EQ(console.written(), oneByOne);
  }
}

TEST(StreamRouteTest, FitRuleStartsAnItemThatDoesNotFitOnANewLine) {
  const std::string label = "Structure for database: ";
  {
    StreamConsole console;
    writeText(label, false);
    writeText(std::string(56, 'N'), true);  // exactly fills the line
    EXPECT_EQ(console.written(), label + std::string(56, 'N') + "\r\n");
  }
  {
    StreamConsole console;
    writeText(label, false);
    writeText(std::string(57, 'N'), true);
    EXPECT_EQ(console.written(), label + "\r\n" + std::string(57, 'N') + "\r\n");
  }
  {
    StreamConsole console;  // at column 1 an item stays, however long
    writeText(std::string(200, 'x'), true);
    EXPECT_EQ(console.written(), std::string(200, 'x') + "\r\n");
  }
}

TEST(StreamRouteTest, PastTheLineEveryItemBeginsWithALineEndEvenAnEmptyOne) {
  {
    StreamConsole console;
    writeText(std::string(81, 'x'), false);  // column 82: room left is negative
    writeItem("", false);
    EXPECT_EQ(console.written(), std::string(81, 'x') + "\r\n");
  }
  {
    StreamConsole console;
    writeText(std::string(80, 'x'), false);  // column 81: room 0, an empty item fits
    writeItem("", false);
    EXPECT_EQ(console.written(), std::string(80, 'x'));
  }
}

TEST(StreamRouteTest, NumbersAreTheirTextAndOneBlank) {
  StreamConsole console;
  writeItem(std::int16_t{-1}, true);
  writeItem(std::int16_t{0}, true);
  writeItem(std::int32_t{-2147483647 - 1}, true);
  writeItem(std::int16_t{32767}, false);
  EXPECT_EQ(console.written(), "-1 \r\n 0 \r\n-2147483648 \r\n 32767 ");
}

TEST(StreamRouteTest, NumberCountsItsBlankForTheFitRule) {
  StreamConsole console;
  writeText(std::string(76, 'x'), false);  // column 77: room 4
  writeItem(std::int16_t{12}, false);      // " 12 " fits exactly
  writeItem(std::int16_t{5}, false);       // " 5 " does not
  EXPECT_EQ(console.written(), std::string(76, 'x') + " 12 \r\n 5 ");
}

TEST(StreamRouteTest, ManyBytesArriveInTheOrderWritten) {
  StreamConsole console;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    writeText(std::to_string(i), true);
    expected += std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(console.written(), expected);
}

// Bytes by every road into the stream buffer, three times its capacity: text items,
// a bell, a text too long to collect, single bytes. Returns what they write.
std::string writeLongStream() {
  std::string expected;
  auto lines = [&expected](int from, int to) {
    for (int i = from; i < to; ++i) {
      writeText(std::to_string(i), true);
      expected += std::to_string(i) + "\r\n";
    }
  };
  lines(0, 12000);
  theConsole().writeBell();
  const std::string wide(StreamBuffer::capacity + 100, 'w');
  writeText(wide, true);
  for (char byte : "ab\r"sv) theConsole().writeByte(static_cast<std::uint8_t>(byte));
  expected += "\a" + wide + "\r\nab\r\n";
  lines(12000, 24000);
  return expected;
}

TEST(StreamRouteTest, HeldBytesPassNoFlushAndGoOutInOrderWhenReleased) {
  StreamConsole console(/*held=*/true);
  const std::string expected = writeLongStream();
  theConsole().flushOutput();  // as the pause and the key waits flush
  EXPECT_EQ(console.arrived().size(), 0u);
  releaseHeldOutput();
  EXPECT_TRUE(console.arrived() == expected) << console.arrived().size() << " bytes";
  writeText("after", true);  // the hold is over: the buffer flushes as ever
  theConsole().flushOutput();
  EXPECT_TRUE(console.arrived() == expected + "after\r\n") << console.arrived().size();
}

TEST(StreamRouteTest, EveryEndOfTheRunWritesTheHeldBytesFirst) {
  struct Case {
    const char* name;
    void (*end)(std::optional<run::RunState>& state);
    std::string after;  // what the end writes behind the held bytes
  } cases[] = {
      {"the run's text", [](auto&) { writeRunText("report"); }, "report"},
      {"the run's last flush", [](auto&) { flushOutput(); }, ""},
      {"the console's end", [](auto& state) { state.reset(); }, ""},
      {"a termination signal", [](auto&) { EXPECT_TRUE(writeStreamFromSignal()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink out;
    std::optional<run::RunState> state(std::in_place);
    ConsoleSetup setup;
    setup.stream = &out;
    setup.holdStream = true;
    theConsole().setUp(setup);
    const std::string expected = writeLongStream();
    ASSERT_EQ(out.bytes().size(), 0u);
    c.end(state);
    EXPECT_TRUE(out.bytes() == expected + c.after) << out.bytes().size() << " bytes";
  }
}

// The direct road's lines are the bytes writeItem writes at a line start: texts of
// every length the short copies cover and beyond, made of bytes that act on the
// stream and of plain ones; number texts; several lines kept at once.
TEST(StreamRouteTest, DirectLinesAreWhatItemsWithTheirLineEndsWrite) {
  std::mt19937 random(14);
  const std::string acting = {'\0', '\t', '\n', '\v', '\f', '\r', '\x01', '\x1a', '\x8d'};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::string bytes(std::uniform_int_distribution(0, round % 100 == 0 ? 5000 : 70)(random), 'x');
    const int actingShare = std::uniform_int_distribution(0, 3)(random);  // of every 40 bytes
    for (char& c : bytes) {
      c = static_cast<char>(std::uniform_int_distribution(' ', '~')(random));
      if (std::uniform_int_distribution(0, 39)(random) < actingShare) {
        c = acting[std::uniform_int_distribution<std::size_t>(0, acting.size() - 1)(random)];
      }
    }
    std::string expected;
    {
      StreamConsole console;
      writeText(bytes, true);
      writeItem(text::formatDouble(-12.5), true);
      expected = console.written();
    }
    StreamConsole console;
    ASSERT_TRUE(streamAtLineStart());
    char* out = reserveStreamLines(2 * bytes.size() + 2 + 35);
    out = putTextLine(bytes, out);
    out = putNumberLine(text::formatDouble(-12.5), out);
    commitStreamLines(out);
    EXPECT_TRUE(streamAtLineStart());
    ASSERT_EQ(console.written(), expected);
  }
}

TEST(StreamRouteTest, TheDirectRoadIsOpenOnlyAtALineStartWithoutTemplate) {
  StreamConsole console;
  EXPECT_TRUE(streamAtLineStart());
  writeText("x", false);
  EXPECT_FALSE(streamAtLineStart());  // column 2
  writeItem("", true);
  EXPECT_TRUE(streamAtLineStart());
  beginTemplate("###");
  EXPECT_FALSE(streamAtLineStart());
  writeItem(std::int16_t{5}, true);
  EXPECT_TRUE(streamAtLineStart());
  EXPECT_EQ(console.written(), "x\r\n  5\r\n");
}

}  // namespace
}  // namespace kalmirox::console

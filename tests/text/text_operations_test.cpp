// The text operations at their edges: lengths, positions, counts and the failures
// their arguments cause.
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "support/lower_state.h"
#include "support/run_failure.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using namespace std::string_view_literals;
using failure::FailureCode;
using support::failureOf;

class TextOperationsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this member exists before the test body
  // starts and outlives the TextValue locals in it. The exact room counts below rely on no text
  // being held over from another test.
  support::TextState state;
};

TEST_F(TextOperationsTest, CutsGiveTheBytesTheirPositionsAndCountsName) {
  const TextValue abc("ABC"sv);
  // The cuts are stored as callables so that each runs inside its own trace; they capture `abc` by
  // reference, so it has to outlive the table.
  struct Case {
    const char* name;
    std::function<TextValue()> cut;
    // Expected values holding a NUL need the sv suffix: a plain "\0" would convert to a view of
    // length 0.
    std::string_view expected;
  } cases[] = {
      {"leftmost 0", [&] { return leftmostBytes(abc, 0); }, ""},
      {"leftmost 2", [&] { return leftmostBytes(abc, 2); }, "AB"},
      {"leftmost past the end", [&] { return leftmostBytes(abc, 5); }, "ABC"},
      {"rightmost 0", [&] { return rightmostBytes(abc, 0); }, ""},
      {"rightmost 2", [&] { return rightmostBytes(abc, 2); }, "BC"},
      {"rightmost past the start", [&] { return rightmostBytes(abc, 9); }, "ABC"},
      {"middle from 1", [&] { return middleBytes(abc, 1, 2); }, "AB"},
      {"middle count 0", [&] { return middleBytes(abc, 2, 0); }, ""},
      {"middle past the end", [&] { return middleBytes(abc, 4, 1); }, ""},
      {"middle runs off the end", [&] { return middleBytes(abc, 3, 5); }, "C"},
      {"middle of the empty text", [&] { return middleBytes(TextValue(), 1, 1); }, ""},
      {"repeat 0 copies", [&] { return repeatByte(0, "xy"); }, ""},
      {"repeat the first byte", [&] { return repeatByte(3, "xy"); }, "xxx"},
      {"one NUL byte", [&] { return oneByteText(0); }, "\0"sv},
      {"one byte 255", [&] { return oneByteText(255); }, "\xFF"sv},
      {"upper case a to z only",
       [&] {
         // The literal is split because b and c are hex digits and would otherwise be read as part
         // of the \x84 escape. The brace is the byte right after z, so it catches a range that
         // runs one too far.
         return upperCase(
             "\x84"
             "bc{z}"sv);
       },
       "\x84"
       "BC{Z}"sv},
      {"concat keeps NUL bytes", [&] { return concatText("a\0"sv, "\0b"sv); }, "a\0\0b"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary text lives until the end of this full expression, which keeps its view usable
    // for the comparison.
    EXPECT_EQ(c.cut().view(), c.expected);
  }
}

TEST_F(TextOperationsTest, ArgumentsOutOfRangeAreFailureFive) {
  const TextValue abc("ABC"sv);
  // A count of 0 doesn't excuse the other arguments: position 0 and an empty pattern still fail,
  // though position 4 of "ABC" merely gives the empty text.
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"leftmost -1", [&] { leftmostBytes(abc, -1); }},
      {"rightmost -1", [&] { rightmostBytes(abc, -1); }},
      {"middle count -1", [&] { middleBytes(abc, 1, -1); }},
      {"middle position 0, count 0", [&] { middleBytes(abc, 0, 0); }},
      {"middle position -5", [&] { middleBytes(abc, -5, 1); }},
      {"one byte 256", [] { oneByteText(256); }},
      {"one byte -1", [] { oneByteText(-1); }},
      {"first byte of the empty text", [] { firstByteCode(""); }},
      {"repeat with an empty pattern, count 0", [] { repeatByte(0, ""); }},
      {"repeat -1", [] { repeatByte(-1, "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(c.call), FailureCode::illegalFunctionCall);
  }
}

TEST_F(TextOperationsTest, ConcatenationUpTo32767BytesAndNoFurther) {
  // Operands written into the tool take no room, so only the result needs it.
  const std::string a(20000, 'a'), b(12767, 'b'), c(12768, 'c');
  EXPECT_EQ(concatText(std::string_view(a), std::string_view(b)).length(), 32767);
  // 20000 + 12768 is 32768, one byte over the limit. Its room would fit the empty store, so the
  // length alone causes this failure.
  EXPECT_EQ(failureOf([&] { concatText(std::string_view(a), std::string_view(c)); }),
            FailureCode::illegalFunctionCall);
  EXPECT_EQ(theStore().used(), 0);
  // Held operands exist beside the result: 20000 + 12767 bytes and their sum do not fit.
  TextValue held = repeatByte(20000, "a");
  // The operands hold 20002 and 12770 bytes of room and the result needs 32770 more, 65542 in all.
  // Afterwards only `held` still takes room.
  EXPECT_EQ(failureOf([&] { concatText(held, repeatByte(12767, "b")); }),
            FailureCode::outOfStringSpace);
  EXPECT_EQ(theStore().used(), roomFor(20000));
}

TEST_F(TextOperationsTest, FindGivesTheFirstPositionOrZero) {
  // Positions count from 1 and 0 means not found. An empty pattern is found at 1, except in the
  // empty text, where the answer is 0.
  struct Case {
    std::string_view text, pattern;
    std::int16_t position;
  } cases[] = {
      {".ABC", ".", 1}, {"A.B.C", ".", 2}, {"", ".", 0},      {"", "", 0},
      {"ABC", "", 1},   {"AB", "ABC", 0},  {"ABAB", "BA", 2}, {"x\x1A\x1A", "\x1A\x1A", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.pattern));
    EXPECT_EQ(findText(c.text, c.pattern), c.position);
  }
}

TEST_F(TextOperationsTest, EqualityIsByteForByteWithoutFoldingOrTrimming) {
  EXPECT_TRUE(textEquals("T", "T"));
  EXPECT_FALSE(textEquals("T", "t"));
  EXPECT_FALSE(textEquals("T ", "T"));
  EXPECT_TRUE(textEquals("", TextValue()));
  // These bytes differ only in the top bit, so a comparison of seven bits would wrongly call them
  // equal.
  EXPECT_FALSE(textEquals("\x83"sv, "\x03"sv));
}

TEST_F(TextOperationsTest, FirstByteCodeIsUnsigned) {
  // Read as a signed char, 0x84 would come out as -124 instead of 132.
  EXPECT_EQ(firstByteCode("\x84z"sv), 0x84);
  EXPECT_EQ(firstByteCode("\0"sv), 0);
}

TEST_F(TextOperationsTest, TextFromMemoryKeepsEveryByte) {
  // The seven elements without an initializer are zero, and they must survive as NUL bytes instead
  // of ending the text at "NAME".
  std::array<std::uint8_t, 11> name{'N', 'A', 'M', 'E'};
  TextValue text = textFromMemory(name);
  EXPECT_EQ(text.view(), "NAME\0\0\0\0\0\0\0"sv);
  EXPECT_EQ(textFromMemory({}).length(), 0);
}

TEST_F(TextOperationsTest, AssigningAVariableToItselfKeepsItsValue) {
  TextValue a("same"sv);
  // Source and target are the same object, so releasing the old value before taking the new one
  // would lose the bytes.
  assignText(a, a);
  EXPECT_EQ(a.view(), "same");
  EXPECT_EQ(theStore().used(), roomFor(4));
}

}  // namespace
}  // namespace kalmirox::text

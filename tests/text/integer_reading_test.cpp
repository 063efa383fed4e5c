// readInteger32 against the general route it shortens, toInteger32(readNumber):
// the same integer or the same failure for every text, memo block numbers and
// texts that only look like them.
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "support/lower_state.h"
#include "support/run_failure.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using failure::FailureCode;

// What reading a text gives: its integer or the failure that ended the run.
using Outcome = std::variant<std::int32_t, FailureCode>;

// Turns a thrown failure into a value, so that two routes can be compared even where one or both
// of them fail. The variant compares its alternative before the content: an integer never equals a
// failure code, even one of the same numeric value.
template <class Read>
Outcome outcomeOf(Read read) {
  // The starting 0 is not returned for a failed read, because the failure code is returned first.
  std::int32_t value = 0;
  if (std::optional<FailureCode> failure = support::failureOf([&] { value = read(); })) {
    return *failure;
  }
  return value;
}

class IntegerReadingTest : public ::testing::Test {
 protected:
  // Each route runs inside its own outcomeOf, so a failure in the first does not keep the second
  // from running. The general route is the only yardstick: no expected integers are written down
  // here.
  void expectAsGeneralRoute(std::string_view bytes) {
    TextValue text(bytes);
    Outcome straight = outcomeOf([&] { return readInteger32(text); });
    Outcome general = outcomeOf([&] { return toInteger32(readNumber(text)); });
    EXPECT_EQ(straight, general) << '"' << bytes << '"';
  }

  support::TextState state;
};

TEST_F(IntegerReadingTest, BlockNumbersAndTheirNeighbours) {
  // Among these are both ends of the 32-bit range and the first values past them: 2147483647 and
  // 2147483648, -2147483648 and -2147483649. The length given with "  9\0" makes the NUL the
  // fourth byte of that text.
  const std::string_view cases[] = {"",
                                    " ",
                                    "          ",
                                    "0",
                                    "         0",
                                    "         1",
                                    "      1234",
                                    "000000001",
                                    "123456789",
                                    " 999999999",
                                    "1000000000",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "99999999999",
                                    "         -1",
                                    "        +1",
                                    "      1.5",
                                    "     2.5",
                                    "      12 ",
                                    "1 2",
                                    "\t\n 7",
                                    "\r7",
                                    "7\r",
                                    "&H1F",
                                    "12%",
                                    "32768%",
                                    "1E3",
                                    "12e",
                                    "  12\0",
                                    "\0 1",
                                    "1\0",
                                    std::string_view("  9\0", 4),
                                    "         a",
                                    "0x10",
                                    ".5",
                                    "4194304",
                                    "8388607",
                                    "         12345678901234567890"};
  for (std::string_view bytes : cases) expectAsGeneralRoute(bytes);
}

TEST_F(IntegerReadingTest, BlanksThenDigitsOfEveryCount) {
  for (int blanks = 0; blanks <= 20; ++blanks) {
    for (int digits = 0; digits <= 12; ++digits) {
      // With no digits this is blanks alone, or the empty text. Nine 9s still fit 32 bits, ten do
      // not.
      expectAsGeneralRoute(std::string(blanks, ' ') + std::string(digits, '9'));
      // One digit longer than the text above: with nine zeros it is 1000000000, which fits, with
      // ten it is past the range.
      expectAsGeneralRoute(std::string(blanks, ' ') + "1" + std::string(digits, '0'));
    }
  }
}

TEST_F(IntegerReadingTest, RandomTextsOfBlanksDigitsAndOtherBytes) {
  std::mt19937 random(14);
  // Mostly blanks and digits, with their NUL.
  static constexpr char letters[] = "     012345678901234567890123456789\t\n\r-+.eE&H%\0x\x8d";
  // The explicit size keeps the NUL inside the letters, where a view made from the pointer would
  // end, and drops only the terminating one.
  const std::string_view alphabet(letters, sizeof letters - 1);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 14);
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (int round = 0; round < 200000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes += alphabet[pick(random)];
    // Every eighth round overwrites one byte with any of the 256 values. An empty text is passed
    // over, as the remainder needs a size above 0; with 14 bytes a draw of 200 picks index 4.
    if (round % 8 == 0 && !bytes.empty()) {
      bytes[static_cast<std::size_t>(anyByte(random)) % bytes.size()] =
          static_cast<char>(anyByte(random));
    }
    expectAsGeneralRoute(bytes);
    // EXPECT_EQ does not end the test, so this stops at the first differing text instead of
    // reporting up to 200000.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kalmirox::text

// The store's accounting: every text that exists takes length + 2 rounded up to
// even, intermediates until they are consumed, and a new text is refused with
// failure 14 exactly when it does not fit beside everything that exists.
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "support/lower_state.h"
#include "support/run_failure.h"
#include "text/text.h"

namespace kalmirox::text {
namespace {

using failure::FailureCode;
using failure::RunFailure;

class TextStoreTest : public ::testing::Test {
 protected:
  int used() const { return theStore().used(); }
  support::TextState state;
};

TEST_F(TextStoreTest, RoomIsLengthPlusTwoRoundedUpToEven) {
  EXPECT_EQ(roomFor(0), 0);
  EXPECT_EQ(roomFor(1), 4);
  EXPECT_EQ(roomFor(2), 4);
  EXPECT_EQ(roomFor(3), 6);
  EXPECT_EQ(roomFor(4), 6);
  EXPECT_EQ(roomFor(32767), 32770);
}

TEST_F(TextStoreTest, RoomFollowsEveryStepOfASequenceOfOperations) {
  TextValue a;
  EXPECT_EQ(used(), 0);
  assignText(a, "ABC");  // a literal takes no room until it is copied
  EXPECT_EQ(used(), 6);
  TextValue b;
  assignText(b, a);  // a copy of a held text
  EXPECT_EQ(used(), 12);
  assignText(b, concatText(a, "DE"));  // the intermediate is taken over; the old value goes
  EXPECT_EQ(used(), 6 + roomFor(5));
  assignText(a, TextValue());  // the empty text releases the old value
  EXPECT_EQ(used(), roomFor(5));
  {
    TextValue c = middleBytes(b, 2, 3);
    EXPECT_EQ(used(), roomFor(5) + roomFor(3));
  }
  EXPECT_EQ(used(), roomFor(5));
  assignText(b, "");
  EXPECT_EQ(used(), 0);
}

TEST_F(TextStoreTest, NestedIntermediatesAreReleasedAsTheyAreConsumed) {
  TextValue name;
  assignText(name, "cust");
  int before = used();
  // leftmostBytes(upperCase(name)) consumes the upper-cased intermediate.
  TextValue upper = leftmostBytes(upperCase(name), 2);
  EXPECT_EQ(upper.view(), "CU");
  EXPECT_EQ(used(), before + roomFor(2));
}

TEST_F(TextStoreTest, AssignmentNeedsRoomForOldAndNewValueAtOnce) {
  // 32767 + 20000 leaves too little room for a second big value beside the old one.
  TextValue big;
  assignText(big, repeatByte(20000, " "));
  TextValue other;
  assignText(other, repeatByte(20000, "x"));
  EXPECT_EQ(used(), 2 * roomFor(20000));
  // Replacing `other` by another 20000 bytes needs three such texts at once.
  EXPECT_FAILURE(assignText(other, repeatByte(20000, "y")), FailureCode::outOfStringSpace);
  // Nothing the failing step began is left taking room.
  EXPECT_EQ(used(), 2 * roomFor(20000));
  EXPECT_EQ(other.view()[0], 'x');
}

TEST_F(TextStoreTest, RefusesExactlyWhenTheRoomDoesNotFit) {
  // Fill the store to leave exactly `room` free, then ask for `room` and for `room` + 2.
  int room = roomFor(100);
  TextValue filler = repeatByte(30000, "f");
  TextValue rest =
      repeatByte(static_cast<std::int16_t>(textStoreCapacity - room - roomFor(30000) - 2), "f");
  ASSERT_EQ(theStore().free(), room);
  TextValue fits = repeatByte(100, "a");
  EXPECT_EQ(theStore().free(), 0);
  assignText(fits, "");
  EXPECT_FAILURE(repeatByte(101, "a"), FailureCode::outOfStringSpace);
  EXPECT_EQ(theStore().free(), room);
}

TEST_F(TextStoreTest, ResizingKeepsTheBytesAndTakesTheNewRoomBesideTheOld) {
  TextValue text(std::string_view("abcdef"));
  text.resize(3);
  EXPECT_EQ(text.view(), "abc");
  EXPECT_EQ(used(), roomFor(3));
  text.resize(5);
  EXPECT_EQ(text.view(), std::string_view("abc\0\0", 5));
  EXPECT_EQ(used(), roomFor(5));
  // Growing to 30000 bytes needs that room beside the old value's.
  TextValue filler =
      repeatByte(static_cast<std::int16_t>(textStoreCapacity - roomFor(30000) - 8), "f");
  EXPECT_FAILURE(text.resize(30000), FailureCode::outOfStringSpace);
  EXPECT_EQ(text.length(), 5);
  text.resize(0);
  EXPECT_EQ(used(), roomFor(textStoreCapacity - roomFor(30000) - 8));
}

TEST_F(TextStoreTest, TwoRecordTextsOfTheLongestLengthCannotExistAtOnce) {
  TextValue record;
  assignText(record, repeatByte(32767, " "));
  EXPECT_FAILURE(assignText(record, repeatByte(32767, " ")), FailureCode::outOfStringSpace);
  // Two of 20000 fit, with room to spare for everything else a run holds.
  assignText(record, repeatByte(20000, " "));
  assignText(record, repeatByte(20000, " "));
  EXPECT_EQ(used(), roomFor(20000));
}

// The fused assignments take the room the intermediate would have taken, at the
// same moment: they fail exactly where assignText of the intermediate fails.
TEST_F(TextStoreTest, FusedAssignmentsFailWhereTheirIntermediatesWould) {
  for (bool fused : {false, true}) {
    SCOPED_TRACE(fused ? "fused" : "intermediate");
    TextValue record;
    auto assignRecord = [&](std::int16_t length) {
      if (fused) {
        assignRepeatByte(record, length, " ");
      } else {
        assignText(record, repeatByte(length, " "));
      }
    };
    assignRecord(29000);
    EXPECT_EQ(used(), roomFor(29000));
    EXPECT_FAILURE(assignRecord(31000), FailureCode::outOfStringSpace);  // 29002 + 31002 > 59658
    EXPECT_EQ(used(), roomFor(29000));
    assignRecord(29000);  // 2 * 29002 fits
    TextValue field;
    if (fused) {
      assignMiddleBytes(field, record, 3, 1000);
    } else {
      assignText(field, middleBytes(record, 3, 1000));
    }
    EXPECT_EQ(used(), roomFor(29000) + roomFor(1000));
    EXPECT_EQ(field.length(), 1000);
    EXPECT_FAILURE(assignRepeatByte(field, -1, " "), FailureCode::illegalFunctionCall);
    EXPECT_FAILURE(assignMiddleBytes(field, record, 0, 1), FailureCode::illegalFunctionCall);
  }
}

// A chain built in one step fails exactly where the chain of intermediates, made
// from the left, fails, at every amount of free room: nothing, a part, or all of it.
TEST_F(TextStoreTest, ConcatenatedPiecesFailWhereTheirChainWould) {
  const TextValue date(std::string_view("19940315"));
  // ((m(5,2) + "/") + m(7,2)) + "/") + m(3,2), one step at a time.
  auto chain = [&] {
    TextValue result = concatText(middleBytes(date, 5, 2), "/");
    TextValue day = middleBytes(date, 7, 2);
    result = concatText(std::move(result), std::move(day));
    result = concatText(std::move(result), "/");
    TextValue year = middleBytes(date, 3, 2);
    return concatText(std::move(result), std::move(year));
  };
  auto pieces = [&] {
    const TextPiece monthDayYear[] = {middlePiece(date, 5, 2), "/", middlePiece(date, 7, 2), "/",
                                      middlePiece(date, 3, 2)};
    return concatPieces(monthDayYear);
  };
  for (int free = 0; free <= 30; free += 2) {
    SCOPED_TRACE("free room " + std::to_string(free));
    TextValue filler(static_cast<std::size_t>(theStore().free() - free - 2), 'x');
    ASSERT_EQ(theStore().free(), free);
    std::optional<std::string> results[2];
    for (bool fused : {false, true}) {
      try {
        TextValue result = fused ? pieces() : chain();
        results[fused] = std::string(result.view());
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::outOfStringSpace);
      }
      EXPECT_EQ(theStore().free(), free);
    }
    EXPECT_EQ(results[0], results[1]);
    if (free >= 22) {
      EXPECT_EQ(results[1], "03/15/94");
    }
  }
}

TEST_F(TextStoreTest, AppendingFailsWhereConcatenatingAndAssigningWould) {
  const TextValue tail(std::string_view("0123456789"));
  for (int free = 0; free <= 40; free += 2) {
    SCOPED_TRACE("free room " + std::to_string(free));
    std::optional<std::string> results[2];
    for (bool fused : {false, true}) {
      TextValue gathered(std::string_view("abcdefghijklmnop"));  // 16 bytes, room 18
      TextValue filler(static_cast<std::size_t>(theStore().free() - free - 2), 'x');
      try {
        if (fused) {
          appendText(gathered, tail);
        } else {
          assignText(gathered, concatText(gathered, tail));
        }
        results[fused] = std::string(gathered.view());
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.code(), FailureCode::outOfStringSpace);
        EXPECT_EQ(gathered.view(), "abcdefghijklmnop");
      }
      EXPECT_EQ(theStore().free(), results[fused] ? free + roomFor(16) - roomFor(26) : free);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[1].has_value(), free >= roomFor(26));
  }
  TextValue longest(32760, 'a');
  EXPECT_FAILURE(appendText(longest, TextValue(8, 'b')), FailureCode::illegalFunctionCall);
}

TEST_F(TextStoreTest, ConcatenatedPiecesStopAtTheLongestText) {
  const std::string a(20000, 'a'), b(12767, 'b');
  const TextPiece fits[] = {std::string_view(a), std::string_view(b)};
  EXPECT_EQ(concatPieces(fits).length(), 32767);
  const TextPiece tooLong[] = {std::string_view(a), std::string_view(b), "c"};
  EXPECT_FAILURE(concatPieces(tooLong), FailureCode::illegalFunctionCall);
  EXPECT_EQ(used(), 0);
}

TEST_F(TextStoreTest, CopyConstructionTakesRoomAndMoveDoesNot) {
  TextValue a(std::string_view("hello"));
  TextValue copy(a);
  EXPECT_EQ(used(), 2 * roomFor(5));
  TextValue moved(std::move(copy));
  EXPECT_EQ(used(), 2 * roomFor(5));
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the source is left empty
}

}  // namespace
}  // namespace kalmirox::text

// The direct listing against the step-by-step one: whole listings of generated
// tables, on the tool's road and on the reference road (support/listing_harness.h),
// must write the same bytes and end with the same status:
// tables of every field type and field text form, and tables whose records and
// memo texts come near the text store's limit, where the direct listing must take
// the step-by-step road exactly where it cannot show that the room fits.
#include "listing/direct_listing.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "support/both_roads.h"
#include "support/failure_text.h"
#include "support/listing_harness.h"
#include "support/table_builder.h"

namespace kalmirox::listing {
namespace {

using support::TableRecipe;

// The table T (its files' bytes) with `takenRoom` of the text store held from the
// start, as other texts would.
support::ListingInput tableT(const std::string& table, const std::string& memo, int takenRoom = 0) {
  support::ListingInput input;
  input.table = table;
  input.memo = memo;
  input.takenRoom = takenRoom;
  return input;
}

void expectSameOnBothRoads(const std::string& table, const std::string& memo, int takenRoom = 0) {
  support::expectSameOnBothRoads(tableT(table, memo, takenRoom));
}

std::string referenceListing(const std::string& table, const std::string& memo, int takenRoom) {
  return support::listInMemory(tableT(table, memo, takenRoom), support::Road::reference).out;
}

// ---- generated tables ---------------------------------------------------------

class Generator {
 public:
  // `oddPercent`: how often a field text, decimal count or memo number takes a form
  // that makes the listing fail (a type suffix, an overflow, a "%" count, a block
  // past the 32-bit positions), so that a table's records are listed to their end
  // often enough.
  Generator(std::uint32_t seed, int oddPercent) : random_(seed), oddPercent_(oddPercent) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  template <class T>
  const T& oneOf(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
  }

  // Bytes as field texts and memo texts hold them: mostly letters and blanks, with
  // the bytes that act on the console and in memo texts among them.
  std::string bytes(int length) {
    static const std::string special = {'\0', '\t', '\n', '\r', '\x1a', '\x8d', '\x07', '\x0c'};
    std::string text;
    while (static_cast<int>(text.size()) < length) {
      const int kind = pick(0, 99);
      if (kind < 70) {
        text += static_cast<char>(pick('a', 'z'));
      } else if (kind < 80) {
        text += ' ';
      } else if (kind < 86) {
        text += chance(50) ? "\r\n" : "\x8d\n";
      } else if (kind < 94) {
        text += special[static_cast<std::size_t>(pick(0, static_cast<int>(special.size()) - 1))];
      } else if (kind < 97) {
        text += std::string(static_cast<std::size_t>(pick(1, 40)), '\0');
      } else {
        text += static_cast<char>(pick(0, 255));
      }
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  std::string numberText() {
    static const std::vector<std::string> failing = {"12%", "12&", "1E400", "-1e309"};
    static const std::vector<std::string> forms = {
        "12.50",     "-1234.56", "1250",  "0",      "-0",
        ".5",        "99.99",    "1E3",   "1.5D-2", "3!",
        "7#",        "&H1F",     "&O17",  "12 34",  "",
        "  ",        "x1",       "1.2.3", "+5",     "123456789012345678",
        "0.0000001", "5E-9"};
    if (chance(oddPercent_)) return oneOf(failing);
    switch (pick(0, 3)) {
      case 0:
        return oneOf(forms);
      case 1: {
        std::string digits = std::to_string(pick(-99999, 999999));
        if (chance(50)) digits.insert(digits.size() - std::min<std::size_t>(2, digits.size()), ".");
        return digits;
      }
      case 2:
        return std::to_string(pick(0, 9999999)) + "." + std::to_string(pick(0, 999));
      default:
        return bytes(pick(0, 6));
    }
  }

  std::string memoNumber(TableRecipe& table) {
    if (chance(oddPercent_)) {
      return oneOf(std::vector<std::string>{"4194304", "2147483648", "1e10", "5%"});
    }
    switch (pick(0, 9)) {
      case 0:
        return oneOf(std::vector<std::string>{"0", "-3", "1.5", "2.5", "8388608", "  "});
      case 1:
        return std::to_string(pick(1, 200));  // a block of any content, or past the end
      case 2:
        return table.memoRaw(bytes(pick(1, 1500)));  // no end mark of its own
      default:
        return table.memo(bytes(chance(80) ? pick(0, 1200) : pick(1200, 5000)));
    }
  }

  std::string valueFor(char type, int width, TableRecipe& table) {
    std::string value;
    switch (type) {
      case 'C':
        value = bytes(pick(0, width));
        break;
      case 'D':
        value = chance(80) ? std::to_string(pick(19000101, 20991231)) : bytes(pick(0, 8));
        break;
      case 'N':
        value = numberText();
        break;
      case 'L':
        value = oneOf(std::vector<std::string>{"T", "Y", "F", "N", "t", "?", " ", "TT"});
        break;
      case 'M':
        value = memoNumber(table);
        break;
      default:
        value = bytes(pick(0, width));
        break;
    }
    value.resize(std::min(value.size(), static_cast<std::size_t>(width)));
    return value;
  }

  char type() {
    static const std::vector<char> types = {'C', 'C', 'D', 'N', 'N', 'L', 'M', 'c', 'F', '\0'};
    return oneOf(types);
  }

  char decimalCount() {
    if (chance(oddPercent_)) return chance(50) ? '%' : static_cast<char>(pick(16, 255));
    switch (pick(0, 3)) {
      case 0:
        return ' ';
      case 1:
        return static_cast<char>(pick('0', '9'));
      default:
        return static_cast<char>(pick(0, 15));
    }
  }

  // A table of `fields` fields of widths from `widths`, with `records` records.
  TableRecipe table(int fields, std::pair<int, int> widths, int records, bool memoFields) {
    TableRecipe t;
    std::vector<char> types;
    std::vector<int> sizes;
    for (int f = 0; f < fields; ++f) {
      char type = this->type();
      if (type == 'M' && !memoFields) type = 'C';
      const int width = type == 'D' && chance(70) ? 8 : pick(widths.first, widths.second);
      t.field("F" + std::to_string(f), type, width, type == 'N' ? decimalCount() : 0);
      types.push_back(type);
      sizes.push_back(width);
    }
    for (int r = 0; r < records; ++r) {
      std::vector<std::string> values;
      for (std::size_t f = 0; f < types.size(); ++f)
        values.push_back(valueFor(types[f], sizes[f], t));
      const char flag = chance(10) ? '*' : chance(5) ? static_cast<char>(pick(0, 255)) : ' ';
      t.record(values, flag);
    }
    return t;
  }

  // The lies a table's header and files can tell.
  void distort(TableRecipe& t, int records) {
    if (chance(10)) t.header().recordCount = records + pick(1, 5);  // records past the end
    if (chance(5)) t.header().recordCount = pick(-3, records);
    if (chance(8)) t.header().recordLength = pick(0, 600);
    if (chance(5)) t.truncateAt(static_cast<std::size_t>(pick(0, 3000)));
    if (chance(10) && t.hasMemoFile()) t.omitMemoFile();
    if (chance(5)) t.header().version = 3;  // memo fields without a memo file
  }

 private:
  std::mt19937 random_;
  int oddPercent_;
};

TEST(DirectListingTest, GeneratedTablesListTheSameOnBothRoads) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    Generator g(seed, 4);
    const int records = g.pick(0, 12);
    TableRecipe t = g.table(g.pick(1, 12), {0, g.chance(50) ? 12 : 60}, records, g.chance(70));
    g.distort(t, records);
    expectSameOnBothRoads(t.tableBytes(), t.memoBytes());
    if (HasFailure()) return;
  }
}

// Records of up to 32 KB, of every field type and memo texts of every length, with
// the text store's room taken so far that two record texts, their field texts side
// by side and the memo texts come to its limit: the direct listing must hand each
// record, run of fields and memo text to the step-by-step listing exactly where the
// room may not fit, so that failure 14 comes at the same step after the same lines.
TEST(DirectListingTest, WideRecordsAtTheStoresLimitListTheSameOnBothRoads) {
  const std::string outOfRoom = "Platz f\x81r Zeichenkette nicht ausreichend";
  int failedForRoom = 0;
  int listedWhole = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Generator g(seed, 0);
    const int records = g.pick(1, 6);
    const bool wide = g.chance(30);
    TableRecipe t = g.table(wide ? g.pick(95, 125) : g.pick(1, 12),
                            wide ? std::pair(200, 255) : std::pair(0, 255), records, true);
    const int taken = wide ? g.pick(0, 12000) : g.pick(50000, 59400);
    expectSameOnBothRoads(t.tableBytes(), t.memoBytes(), taken);
    if (HasFailure()) return;
    const std::string out = referenceListing(t.tableBytes(), t.memoBytes(), taken);
    failedForRoom += out.find(outOfRoom) != std::string::npos;
    listedWhole += out.find(" an Adresse ") == std::string::npos;
  }
  // The tables reach the limit: many end with failure 14, and many are listed whole.
  EXPECT_GT(failedForRoom, 60);
  EXPECT_GT(listedWhole, 60);
}

// The amounts of room, taken before the run, at which the step-by-step listing of
// the table stops at another step: found by halving, since with less room it stops
// no later.
std::vector<int> roomThresholds(const std::string& table, const std::string& memo) {
  auto reference = [&](int taken) { return referenceListing(table, memo, taken); };
  std::vector<int> thresholds;
  auto find = [&](auto&& self, int low, const std::string& atLow, int high,
                  const std::string& atHigh) -> void {
    if (atLow == atHigh) return;
    if (high - low == 1) {
      thresholds.push_back(low);
      return;
    }
    const int middle = low + (high - low) / 2;
    const std::string atMiddle = reference(middle);
    self(self, low, atLow, middle, atMiddle);
    self(self, middle, atMiddle, high, atHigh);
  };
  const int all = text::textStoreCapacity;
  find(find, 0, reference(0), all, reference(all));
  return thresholds;
}

// Tables whose steps need a few bytes more than the ones before them: a date's
// chain beside small field texts, field texts side by side, memo texts whose
// gathered text passes 4000 bytes, splits its end mark or sheds its line feeds;
// and records so wide that making the next record's text is the step that runs out
// of room first, behind memo texts of every shape, whose room lives on; and memo
// texts that grow from record to record, so that the fields after them (side by
// side, a date's chain) run out of room first in a later record.
std::vector<TableRecipe> roomEdgeTables() {
  std::vector<TableRecipe> tables(13);
  tables[0].field("D", 'D', 8);
  tables[1].field("A", 'L', 1).field("D", 'D', 8).field("B", 'L', 1).field("E", 'D', 6);
  tables[2].field("Z", 'C', 0).field("D", 'D', 3).field("N", 'N', 1, ' ');
  tables[3].field("C", 'C', 255).field("B", 'C', 255).field("N", 'N', 1, 2);
  tables[4].field("M", 'M', 10);
  tables[5].field("C", 'C', 5).field("M", 'M', 10).field("D", 'D', 8).field("L", 'L', 1);
  tables[6].field("M", 'M', 10).field("M2", 'M', 10);
  tables[7].field("N", 'N', 10, 2).field("M", 'M', 10);
  for (TableRecipe* wide : {&tables[8], &tables[9]}) {
    wide->field("M", 'M', 10);
    for (int f = 0; f < 40; ++f) wide->field("C" + std::to_string(f), 'C', 255);
  }
  tables[9].field("N", 'M', 10);
  tables[10].field("M", 'M', 10).field("C", 'C', 255).field("B", 'C', 255);
  tables[11].field("M", 'M', 10).field("L", 'L', 1).field("D", 'D', 8);
  for (int length : {0, 100, 300, 450, 0, 200}) {
    tables[10].record(
        {tables[10].memo(std::string(length, 'm')), std::string(255, 'c'), std::string(255, 'b')});
    tables[11].record({tables[11].memo(std::string(length, 'm')), "T", "19940315"});
  }
  // No memo text in the first record: the second's memo texts take their room
  // first there, and the date after them is the step that runs out.
  tables[12].field("M", 'M', 10).field("L", 'L', 1).field("D", 'D', 8);
  tables[12].record({"", "T", "19940315"});
  tables[12].record({tables[12].memo("m"), "T", "19940315"});
  const std::string longText(4600, 'x');
  // The most a gathering holds: eight blocks that shed the line feeds of 96 pairs
  // 13 10 (4000 bytes gathered), then a whole block appended beside them.
  std::string mostRoom;
  for (int block = 0; block < 8; ++block) {
    mostRoom += std::string(488, 'r');
    for (int pair = 0; pair < 12; ++pair) mostRoom += "\r\n";
  }
  mostRoom += std::string(600, 'R');
  std::string feeds = std::string(3000, 'y') + "\r\n";
  for (int pair = 0; pair < 750; ++pair) feeds.insert(0, "\x8d\n");
  for (int r = 0; r < 3; ++r) {
    tables[0].record({"19940315"});
    tables[1].record({"T", "19940315", "Y", "940315"});
    tables[2].record({"", "199", "7"});
    tables[3].record({std::string(255, 'c'), std::string(200, 'b'), "5"});
    tables[4].record({tables[4].memo(r == 0 ? mostRoom : r == 1 ? longText : "short")});
    tables[5].record({"ab", tables[5].memo(r == 1 ? feeds : "memo"), "19940315", "T"});
    // A text of 511 bytes puts its end mark's two bytes into two blocks.
    tables[6].record({tables[6].memo(std::string(511, 's')), tables[6].memo(longText)});
    tables[7].record({"12.50", tables[7].memo(r == 2 ? longText : std::string(700, 'z'))});
  }
  // Each shape comes first in one of the two tables: the block, gathered and memo
  // texts it leaves behind start from nothing there.
  const std::vector<std::string> memoShapes = {std::string(511, 's'),
                                               "one block",
                                               std::string(1500, 'm'),
                                               std::string(4600, 'x'),
                                               std::string(1500, '\n') + std::string(3000, 'y'),
                                               feeds,
                                               std::string(2000, '\x8d')};
  for (std::size_t r = 0; r < 2 * memoShapes.size(); ++r) {
    tables[8].record({tables[8].memo(memoShapes[r % memoShapes.size()])});
    std::vector<std::string> values(42);
    values[0] = tables[9].memo(memoShapes[(r + 1) % memoShapes.size()]);
    values[1] = std::string(255, 'c');
    values[41] = tables[9].memo(memoShapes[(r * 5 + 3) % memoShapes.size()]);
    tables[9].record(values);
  }
  return tables;
}

// Every step that fails for room fails on both roads at exactly the same room: at
// each threshold of the step-by-step listing (roomThresholds), and one byte of room
// either side, both roads list the table alike. Steps that need a few bytes more
// than the ones before them are where the direct listing's proof of room must give
// way to the step-by-step listing.
TEST(DirectListingTest, EveryStepThatFailsForRoomFailsOnBothRoadsAtTheSameRoom) {
  std::vector<TableRecipe> tables = roomEdgeTables();
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    Generator g(seed, 0);
    tables.push_back(g.table(g.pick(1, 6), {0, g.chance(50) ? 10 : 255}, g.pick(1, 3), true));
  }
  int tested = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(i < 13 ? "edge table " + std::to_string(i) : "seed " + std::to_string(i - 12));
    const std::string table = tables[i].tableBytes();
    const std::string memo = tables[i].memoBytes();
    for (int threshold : roomThresholds(table, memo)) {
      for (int taken : {threshold - 1, threshold, threshold + 1, threshold + 2}) {
        if (taken < 0) continue;
        SCOPED_TRACE(taken);
        expectSameOnBothRoads(table, memo, taken);
        ++tested;
      }
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(tested, 4000);  // the sweep found the steps to test
}

// ---- the faults that slipped past -----------------------------------------------
// Each of these tables lists differently on the two roads with a one-line fault in
// the direct road's plan, the number shortcut or the room of a printer's steps,
// which the generated tables above did not catch.

const std::string overflow =
    "\x9A"
    "berlauf";
const std::string outOfRoom = "Platz f\x81r Zeichenkette nicht ausreichend";

// The field position passes 32767 by one, after the last field; the plan must
// refuse the table. The first record is deleted, so the first record whose fields
// are listed is the second, which the direct road would otherwise take.
TEST(DirectListingTest, AFieldPositionPastItsLimitFailsInTheFirstListedRecordAfterTheFirst) {
  support::TableRecipe t;
  for (int f = 0; f < 128; ++f) t.field("C" + std::to_string(f), 'C', 255);
  t.field("LAST", 'C', 126);  // 2 + 128 * 255 + 126 = 32768
  t.header().recordLength = 12;
  t.rawRecord("*deleted   ").rawRecord(" listed    ");
  const std::string table = t.tableBytes();
  const support::Listed listed = support::expectSameOnBothRoads(tableT(table, ""));
  EXPECT_TRUE(listed.out.ends_with("\r\n\r\n" + support::failureReportText(overflow, "0E5D:0272")))
      << testing::PrintToString(listed.out.substr(listed.out.size() - 120));
}

// Whole numbers of 19 and 20 digits, below and above 2^64, at every kind of decimal
// count: the shortcut must leave those whose digits do not fit 64 bits to the
// general way.
TEST(DirectListingTest, NumbersAtTheShortcutsDigitBoundListTheSameOnBothRoads) {
  const std::vector<std::string> texts = {
      "18446744073709551615", "18446744073709551616", "18446744073709551617",
      "99999999999999999999", "-1844674407370955162", "1844674407370955161",
      "12345678901234567890", "10000000000000000000", "+9999999999999999999",
      " 9223372036854775808", "36893488147419103232"};
  for (const char decimalCount : {'\0', '0', '2', ' ', '\x05'}) {
    SCOPED_TRACE(static_cast<int>(decimalCount));
    support::TableRecipe t;
    t.field("N", 'N', 20, decimalCount).field("C", 'C', 3);
    for (const std::string& text : texts) t.record({text, "abc"});
    const std::string table = t.tableBytes();
    const support::Listed listed = support::expectSameOnBothRoads(tableT(table, ""));
    EXPECT_TRUE(listed.status == 0) << listed.out;
  }
}

// A memo field, then a logical and a date; the first record has no memo text, the
// second the text "m": with the store nearly full, the reference runs out of room
// at the second record's date, and so must the tool.
TEST(DirectListingTest, ADateAfterAMemoFieldRunsOutOfRoomAtTheSameStepOnBothRoads) {
  support::TableRecipe t;
  t.field("M", 'M', 10).field("L", 'L', 1).field("D", 'D', 8);
  t.record({"", "T", "19940315"});
  t.record({t.memo("m"), "T", "19940315"});
  const std::string table = t.tableBytes();
  const std::string memo = t.memoBytes();
  const std::string atTheDate = support::failureReportText(outOfRoom, "0E5D:0300");
  int failedAtTheDate = 0;
  for (int threshold : roomThresholds(table, memo)) {
    for (int taken : {threshold - 1, threshold, threshold + 1}) {
      SCOPED_TRACE(taken);
      const support::Listed listed = support::expectSameOnBothRoads(tableT(table, memo, taken));
      failedAtTheDate += listed.out.ends_with("\r\n-1 \r\n" + atTheDate);
    }
  }
  EXPECT_GT(failedAtTheDate, 0);  // the sweep came to the second record's date
}

}  // namespace
}  // namespace kalmirox::listing

// The listing on redirected output: the structure report, every field type with
// its edge forms, deleted and missing records, the record counter's limits, and
// memo texts of every shape; each table case on the listing's reference road too.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/both_roads.h"
#include "support/failure_text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A reference to the function, so report(text, address) below builds the failure text that a run
// is expected to print after its listing.
constexpr auto& report = failureReportText;
// The literal is split because a hex escape takes every hex digit that follows: "\x9Aberlauf"
// would draw the b and the e into the escape.
const std::string overflow =
    "\x9A"
    "berlauf";

// The built tool's listing of the table, held to the reference road's.
RunResult listTable(const TableRecipe& table) { return listOnBothRoads(table); }

// The output after the structure report of a table with `fieldCount` fields.
std::string afterReport(const std::string& out, int fieldCount) {
  // `at` stands just behind the last line end found. With one field, five line ends are passed and
  // the listing starts at the sixth line. An incomplete report comes back whole behind a marker,
  // so the caller's comparison fails and shows what was printed.
  std::size_t at = 0;
  for (int line = 0; line < 4 + fieldCount; ++line) {
    at = out.find("\r\n", at);
    if (at == std::string::npos) return "(report incomplete) " + out;
    at += 2;
  }
  return out.substr(at);
}

// The listing of one field of the given type over the given field texts.
std::string listOneField(char type, int width, int decimals,
                         const std::vector<std::string>& texts) {
  TableRecipe t;
  t.field("F", type, width, decimals);
  for (const std::string& text : texts) t.rawRecord(" " + text);
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  return afterReport(r.out, 1);
}

TEST(StructureReport, LinesAndColumnsAsLaidOutByTheTemplates) {
  TableRecipe t;
  t.field("c1", 'c', 3)  // an unknown type first: its type column is blank
      .field("NAME", 'C', 20)
      .field("LONGNAMEXYZ", 'N', 10, 2)  // 11 letters: 7 are shown
      .field("F", 'F', 4, 1)             // unknown: keeps "Numeric"
      .field("WHEN", 'D', 8)
      .field("OK", 'L', 1)
      .field("NOTES", 'M', 10);
  t.lastUpdate(1995, 7, 4);
  t.header().recordCount = 0;
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out,
            "Structure for database: CUST.DBF\r\n"
            "Number of dat"
            "  "
            "         0\r\n"
            "Date of last "
            "    "
            " 7/ 4/95\r\n"
            "Field  Field Name     Type   Width  Dec\r\n"
            "    1"
            "  "
            "c1"
            "   "
            "         "
            "     "
            "  3"
            "  "
            "  0\r\n"
            "    2"
            "  "
            "NAME"
            "   "
            "Character"
            "     "
            " 20"
            "  "
            "  0\r\n"
            "    3"
            "  "
            "LONGNAM"
            "   "
            "Numeric  "
            "     "
            " 10"
            "  "
            "  2\r\n"
            "    4"
            "  "
            "F"
            "   "
            "Numeric  "
            "     "
            "  4"
            "  "
            "  1\r\n"
            "    5"
            "  "
            "WHEN"
            "   "
            "Date     "
            "     "
            "  8"
            "  "
            "  0\r\n"
            "    6"
            "  "
            "OK"
            "   "
            "Logical  "
            "     "
            "  1"
            "  "
            "  0\r\n"
            "    7"
            "  "
            "NOTES"
            "   "
            "Memo     "
            "     "
            " 10"
            "  "
            "  0\r\n");
}

TEST(StructureReport, NumbersWiderThanTheirFieldsAndLieingCounts) {
  TableRecipe t;
  t.field("N", 'C', 1);
  t.header().year = 104;
  t.header().month = 1;
  t.header().day = 255;
  t.header().recordCount = -1000000000;  // below -32768: the listing then overflows
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(1)) << r.describe();
  EXPECT_EQ(r.out.substr(0, r.out.find("Field ")),
            "Structure for database: CUST.DBF\r\n"
            "Number of dat"
            "  "
            "%-1000000000\r\n"
            "Date of last "
            "    "
            " 1/%255/%104\r\n");
}

TEST(StructureReport, LongTableFileNameStartsOnTheNextLine) {
  // A path of 58 bytes does not fit behind the 24-byte label.
  TempDir dir;
  std::string path = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFF\\CUST";
  std::filesystem::create_directories(dir.path() /
                                      "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFF");
  TableRecipe t;
  t.field("N", 'C', 1).header().recordCount = 0;
  t.writeTo(dir.path() / "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFF", "CUST");
  RunResult r = Invocation::tool().arg(path).workingDirectory(dir.path()).run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  const std::string expected = "Structure for database: \r\n" + path + ".DBF\r\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(FieldValues, DateFieldsPrintMonthDayYearFromWhatTheyHold) {
  // The parts are taken by position: characters 5-6, 7-8 and 3-4, with slashes between. The s
  // suffix keeps the eight NUL bytes, which would otherwise end the literal at once; the stream
  // drops them and leaves the slashes.
  EXPECT_EQ(listOneField('D', 8, 0, {"19940315", "        ", "\0\0\0\0\0\0\0\0"s}),
            "03/15/94\r\n"
            "  /  /  \r\n"
            "//\r\n");
  // The same positions in a shorter text: 5-6 give "15", 7-8 are empty and 3-4 give "03", hence
  // 15//03.
  EXPECT_EQ(listOneField('D', 6, 0, {"940315"}), "15//03\r\n");
  EXPECT_EQ(listOneField('D', 0, 0, {""}), "//\r\n");
}

TEST(FieldValues, CharacterFieldsPrintAsStoredWithTrailingBlanks) {
  // Control bytes pass through unchanged except for the stored CR and LF, which each come out as a
  // full line end.
  EXPECT_EQ(listOneField('C', 6, 0, {"ab    ", "\x84\x1A\x07xy ", "a\tb\r\n "}),
            "ab    \r\n"
            "\x84\x1A\x07xy \r\n"
            "a\tb\r\n\r\n \r\n");
}

TEST(FieldValues, NumericFieldsDivideByTheDecimalCountReadAsAText) {
  // The count byte here is the value 2, not the digit '2'. Read as a text it is no number, so
  // nothing is divided and 12.50 stays 12.5. Positive numbers get a leading blank, and the zero
  // before the point is dropped.
  EXPECT_EQ(listOneField('N', 8, 2, {"   12.50", "    1250", "        ", "   99.99", "  -0.001"}),
            " 12.5 \r\n"
            " 1250 \r\n"
            " 0 \r\n"
            " 99.98999999999999 \r\n"
            "-.001 \r\n");
  // From the second record on the divisor is known and plain texts take the shortcut.
  EXPECT_EQ(listOneField('N', 6, '2', {"  1250", "  12.5", "  6399", "  9999", "   -50", "    +0"}),
            " 12.5 \r\n"
            " .125 \r\n"
            " 63.99 \r\n"
            " 99.98999999999999 \r\n"
            "-.5 \r\n"
            " 0 \r\n");
  // Nine decimals divide by 1000000000, and the result is still written without an exponent.
  EXPECT_EQ(listOneField('N', 6, '9', {"     1"}), " .000000001 \r\n");
  // A blank or a letter as the count reads as zero decimals, so the number stays undivided.
  EXPECT_EQ(listOneField('N', 6, ' ', {"  1250"}), " 1250 \r\n");
  EXPECT_EQ(listOneField('N', 6, 'x', {"  1250"}), " 1250 \r\n");
  // Eighteen digits are rounded to sixteen significant ones and shown with a D exponent.
  EXPECT_EQ(listOneField('N', 20, 0, {"  123456789012345678"}), " 1.234567890123457D+17 \r\n");
}

TEST(FieldValues, NumericFieldFailures) {
  struct Case {
    const char* name;
    int decimals;
    std::string text;
    std::string reportText;
  } cases[] = {
      {"decimal count %", '%', "    12", report("Unvertr\x84gliche Datentypen", "0E5D:0326")},
      {"type suffix % on a fraction", 0, " 1.5% ",
       report("Unvertr\x84gliche Datentypen", "0E5D:0318")},
      {"too large for a double", 0, " 1E400", report(overflow, "0E5D:0318")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableRecipe t;
    t.field("F", 'N', 6, c.decimals).rawRecord(" " + c.text);
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 1), c.reportText);
  }
  // After records that the shortcut printed, a text it does not take fails at its step.
  for (char decimals : {'\2', '2'}) {
    SCOPED_TRACE(decimals == '2' ? "decimal count \"2\"" : "decimal count 2");
    TableRecipe t;
    t.field("F", 'N', 6, decimals).record({"1250"}).record({"1250"}).record({"1E400"});
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    const std::string shown = decimals == '2' ? " 12.5 \r\n" : " 1250 \r\n";
    EXPECT_EQ(afterReport(r.out, 1), shown + shown + report(overflow, "0E5D:0318"));
  }
}

TEST(FieldValues, LogicalFieldsAreMinusOneOnlyForTAndY) {
  // Only the capitals count as true, and true is printed as -1.
  EXPECT_EQ(listOneField('L', 1, 0, {"T", "Y", "t", "y", "F", "N", "?", " "}),
            "-1 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  // The whole field text is compared, so "T " in a field of width 2 is not true.
  EXPECT_EQ(listOneField('L', 2, 0, {"T "}), " 0 \r\n");
}

TEST(FieldValues, UnknownTypesPrintNothingButTakeTheirWidth) {
  TableRecipe t;
  t.field("A", 'c', 2).field("B", 'F', 3).field("C", '\0', 1).field("D", 'C', 2);
  t.rawRecord(" aaFFF\0dd"s);
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 4), "dd\r\n");
}

TEST(Records, DeletedRecordsPrintNothingAndOtherFlagsAreListed) {
  TableRecipe t;
  t.field("A", 'C', 2);
  t.rawRecord(" 11")
      .rawRecord("*22")
      .rawRecord(
          "\0"
          "33"s)
      .rawRecord("#44")
      .rawRecord("*55");
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 1), "11\r\n33\r\n44\r\n");
}

TEST(Records, MissingRecordsReadAsNulBytes) {
  TableRecipe t;
  t.field("C", 'C', 3).field("D", 'D', 8).field("N", 'N', 4).field("L", 'L', 1).field("M", 'M', 10);
  t.record({"abc", "19940315", "12", "T", ""});
  t.header().recordCount = 3;
  t.endOfFile(std::nullopt);
  RunResult r = listTable(t);
  // The run says the file is short, and that it did not list the table.
  ASSERT_TRUE(r.exitedWith(65)) << r.describe();
  EXPECT_TRUE(r.err.starts_with("kalmirox: /")) << r.err;
  EXPECT_TRUE(
      r.err.ends_with("/CUST.DBF: the file ends after 1 of the 3 records its header counts\n"))
      << r.err;
  std::string missing =
      "\r\n"
      "//\r\n"
      " 0 \r\n"
      " 0 \r\n";
  EXPECT_EQ(afterReport(r.out, 5), "abc\r\n03/15/94\r\n 12 \r\n-1 \r\n" + missing + missing);
}

TEST(Records, FieldsBeyondTheRecordAreEmpty) {
  TableRecipe t;
  t.field("A", 'C', 3).field("B", 'C', 3).field("D", 'D', 8).field("N", 'N', 2).field("L", 'L', 1);
  t.rawRecord(" abcde");  // A is whole, B is cut, the others begin past the end
  t.header().recordLength = 6;
  t.endOfFile(std::nullopt);
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 5), "abc\r\nde\r\n//\r\n 0 \r\n 0 \r\n");
}

TEST(Records, RecordLengthZeroGivesEmptyRecordsThatAreNeverDeleted) {
  TableRecipe t;
  t.field("A", 'C', 3).field("L", 'L', 1);
  t.rawRecord("*ab").rawRecord("*cd");
  t.header().recordLength = 0;
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 2), "\r\n 0 \r\n\r\n 0 \r\n");
}

TEST(Records, CountOfZeroOrBelowListsNothing) {
  for (std::int64_t count : {0, -1, -32768}) {
    SCOPED_TRACE(count);
    TableRecipe t;
    t.field("A", 'C', 1).record({"x"});
    t.header().recordCount = count;
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 1), "");
  }
}

TEST(Records, CountOutsideSixteenBitsIsOverflowBeforeAnyRecord) {
  for (std::int64_t count : {32768, -32769, 2147483647}) {
    SCOPED_TRACE(count);
    TableRecipe t;
    t.field("A", 'C', 1).record({"x"});
    t.header().recordCount = count;
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 1), report(overflow, "0E5D:0210"));
  }
}

TEST(Records, ExactlyTheLargestCountIsListedWholeAndEndsNormally) {
  TableRecipe t;
  t.field("A", 'C', 1);
  for (int i = 0; i < 32767; ++i) t.rawRecord(i % 2 ? " b" : " a");
  RunResult r = listTable(t);
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  std::string listed = afterReport(r.out, 1);
  ASSERT_EQ(listed.size(), 32767u * 3);
  EXPECT_EQ(listed.substr(listed.size() - 6), "b\r\na\r\n");
}

TEST(Records, HeaderLengthOf32767OverflowsWhenTheRecordsArePositioned) {
  TableRecipe t;
  t.field("A", 'C', 1).record({"x"});
  t.header().headerLength = 32767;
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  // 1022 field lines, read from wherever the descriptors' offsets fall, then the failure.
  // Their names are NUL bytes, which the stream leaves out.
  const std::string tail =
      " 1022"
      "  "
      "   "
      "Character"
      "     "
      "  0"
      "  "
      "  0\r\n" +
      report(overflow, "0E5D:0200");
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST(Records, NegativeRecordLengthIsAnIllegalCallAtTheFirstRecord) {
  TableRecipe t;
  t.field("A", 'C', 1).record({"x"});
  t.header().recordLength = 32768;
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 1), report("Unzul\x84ssiger Funktionsaufruf", "0E5D:0228"));
}

TEST(Records, TwoRecordTextsMustFitInTheTextStore) {
  {
    TableRecipe t;  // 20000 bytes: two record texts and the rest fit
    t.field("A", 'C', 1).field("B", 'C', 254);
    t.rawRecord(" x" + std::string(19998, 'y')).rawRecord(" z" + std::string(19998, 'y'));
    t.header().recordLength = 20000;
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 2),
              "x\r\n" + std::string(254, 'y') + "\r\nz\r\n" + std::string(254, 'y') + "\r\n");
  }
  {
    TableRecipe t;  // 32767 bytes: the second record's text does not fit beside the first
    t.field("A", 'C', 1);
    t.rawRecord(" x" + std::string(32765, 'y')).rawRecord(" z" + std::string(32765, 'y'));
    t.header().recordLength = 32767;
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 1),
              "x\r\n" + report("Platz f\x81r Zeichenkette nicht ausreichend", "0E5D:0228"));
  }
}

TEST(Records, FieldPositionPassing32767OverflowsAfterThatFieldIsPrinted) {
  TableRecipe t;
  for (int i = 0; i < 129; ++i) t.field("F" + std::to_string(i), 'L', 255);  // 129 * 255 = 32895
  t.rawRecord(" T");
  t.header().recordLength = 2;
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  // Position 2 + 128 * 255 = 32642 still fits; adding the 129th width does not.
  std::string expected = "-1 \r\n";
  for (int i = 1; i < 129; ++i) expected += " 0 \r\n";
  EXPECT_EQ(afterReport(r.out, 129), expected + report(overflow, "0E5D:0272"));
}

// ---- memo texts ----------------------------------------------------------------

std::string listMemo(TableRecipe& t, const std::vector<std::string>& fieldTexts) {
  t.field("M", 'M', 10);
  for (const std::string& text : fieldTexts) t.record({text});
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  return afterReport(r.out, 1);
}

TEST(MemoTexts, NoMemoForBlanksZerosNegativesAndNumbersRoundingToZero) {
  TableRecipe t;
  t.memo("never shown");
  EXPECT_EQ(listMemo(t, {"", "0", "-3", "0.5", "-0.4", "0.4"}), "");
}

TEST(MemoTexts, OneBlockWithItsLineBreaksConverted) {
  TableRecipe t;
  std::string first = t.memo("line one\r\nline two\x8D\nsoft\nlone");
  std::string empty = t.memo("");
  EXPECT_EQ(listMemo(t, {first, empty}),
            "line one\r\nline two\r\nsoft\r\nlone\r\n"
            "\r\n");
}

TEST(MemoTexts, BlockNumbersRoundHalvesToEven) {
  TableRecipe t;
  t.memo("one");
  t.memo("two");
  t.memo("three");
  EXPECT_EQ(listMemo(t, {"1.5", "2.5", "2.6"}), "two\r\ntwo\r\nthree\r\n");
}

TEST(MemoTexts, TextOverSeveralBlocksIsGatheredWhole) {
  TableRecipe t;
  std::string long_text;
  for (int i = 0; long_text.size() < 1100; ++i) long_text += "line " + std::to_string(i) + "\r\n";
  std::string converted;
  for (char c : long_text) {
    if (c != '\n') converted += c;
  }
  std::string block = t.memo(long_text);
  std::string expected;
  for (char c : converted) expected += c == '\r' ? "\r\n"s : std::string(1, c);
  EXPECT_EQ(listMemo(t, {block}), expected + "\r\n");
}

TEST(MemoTexts, WithoutEndMarkTheGatheringStopsPast4000Bytes) {
  TableRecipe t;
  std::string block = t.memoRaw(std::string(512 * 10, 'x'));
  EXPECT_EQ(listMemo(t, {block}), std::string(4096, 'x') + "\r\n");
}

TEST(MemoTexts, RemovedLineFeedsLetTheGatheringReadMoreBlocks) {
  TableRecipe t;
  // Each block holds 12 pairs 13 10 and 488 letters: 500 bytes after conversion, so
  // eight blocks make exactly 4000 and the ninth passes the limit.
  std::string pairs;
  for (int i = 0; i < 12; ++i) pairs += "\r\n";
  std::string all;
  for (int i = 0; i < 12; ++i) all += pairs + std::string(488, 'a');
  std::string block = t.memoRaw(all);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += pairs + std::string(488, 'a');
  EXPECT_EQ(listMemo(t, {block}), nine + "\r\n");
}

// The memo of one record on one of the memo listing's two roads; its stream form
// is the same on both. The direct road is taken where the text store has the 9030
// bytes of room a gathering can need: a record of 11 bytes leaves it that. Step by
// step: the record's text of 32767 bytes takes 32769 of the store's 59658, and a
// name that winds through 1190 directories and back ("A/../A/../CUST", 5954
// bytes: the name, the table file name and the memo file name take 17880 more)
// leaves it less, while more than the 8198 that the memo texts here need at most
// (a block text, a gathered text of 3584 bytes and the next one of 4096).
std::string memoOnRoad(const std::string& raw, bool stepByStep) {
  TableRecipe t;
  t.field("M", 'M', 10);
  const std::string number = t.memoRaw(raw);
  std::string record = " " + std::string(10 - number.size(), ' ') + number;
  std::string name = "cust";
  if (stepByStep) {
    record.resize(32767, 'f');  // bytes no field holds: never printed
    t.header().recordLength = 32767;
    for (int i = 0; i < 1190; ++i) name.insert(0, "A/../");
  }
  t.rawRecord(record);
  TempDir dir;
  t.writeTo(dir.path(), "CUST");
  std::filesystem::create_directory(dir.file("A"));
  RunResult r = Invocation::tool().arg(name).workingDirectory(dir.path()).run();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  // What follows the structure report's field line, the last line with "Memo".
  const std::size_t at = r.out.find("\r\n", r.out.find("  Memo  "));
  return at == std::string::npos ? r.out : r.out.substr(at + 2);
}

// Memo texts written with this host's line ends: a line feed that follows no 13
// or 141 of the memo text as a whole is a line end of its own, on both roads.
TEST(MemoTexts, ALineFeedThatFollowsNoBreakIsALineEndOnBothRoads) {
  std::string lines;  // 8 blocks of "a" and LF: a line feed is no shorter than a 13
  for (int i = 0; i < 8 * 256; ++i) lines += "a\r\n";
  struct Case {
    const char* name;
    std::string raw;
    std::string listed;
  } cases[] = {
      {"lone line feeds", "short\nlone LF\x1A\x1A", "short\r\nlone LF\r\n"},
      {"at the start and the end", "\nmiddle\n\x1A\x1A", "\r\nmiddle\r\n\r\n"},
      {"LF LF: an empty line", "one\n\ntwo\x1A\x1A", "one\r\n\r\ntwo\r\n"},
      {"CR LF LF", "one\r\n\ntwo\x1A\x1A", "one\r\n\r\ntwo\r\n"},
      {"141 LF LF", "one\x8D\n\ntwo\x1A\x1A", "one\r\n\r\ntwo\r\n"},
      {"LF beside a lone 13 and 141", "a\n\rb\x8D\nc\n\x8D\x1A\x1A", "a\r\n\r\nb\r\nc\r\n\r\n\r\n"},
      {"CR LF and 141 LF stay one line end", "a\r\nb\x8D\nc\x1A\x1A", "a\r\nb\r\nc\r\n"},
      {"a 13 ends the first block, its LF begins the second",
       std::string(511, 'x') + "\r\ny\x1A\x1A", std::string(511, 'x') + "\r\ny\r\n"},
      {"a 141 ends the first block, its LF begins the second",
       std::string(511, 'x') + "\x8D\ny\x1A\x1A", std::string(511, 'x') + "\r\ny\r\n"},
      {"an LF ends the first block, another begins the second",
       std::string(511, 'x') + "\n\ny\x1A\x1A", std::string(511, 'x') + "\r\n\r\ny\r\n"},
      {"a letter ends the first block, an LF begins the second",
       std::string(512, 'x') + "\ny\x1A\x1A", std::string(512, 'x') + "\r\ny\r\n"},
      {"the 4000-byte limit counts each LF as a line end",
       [] {
         std::string raw;
         for (int i = 0; i < 16 * 256; ++i) raw += "a\n";
         return raw;
       }(),
       lines + "\r\n"},
  };
  for (const Case& c : cases) {
    for (bool stepByStep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stepByStep ? ", step by step" : ", direct"));
      EXPECT_EQ(memoOnRoad(c.raw, stepByStep), c.listed);
    }
  }
}

TEST(MemoTexts, BlocksPastTheEndOfTheMemoFileAreNulBytes) {
  TableRecipe t;
  t.memo("only block");
  // 4096 NUL bytes: dropped on the stream, then the line end.
  EXPECT_EQ(listMemo(t, {"99"}), "\r\n");
}

TEST(MemoTexts, EndMarkSplitOverTwoBlocksEndsTheText) {
  TableRecipe t;
  std::string split = t.memoRaw(std::string(511, 's') + "\x1A" +
                                "\x1A"
                                "after");
  std::string lone = t.memoRaw(std::string(511, 'l') + "\x1A" +
                               "x\x1A"
                               "y\x1A\x1A");
  EXPECT_EQ(listMemo(t, {split, lone}), std::string(511, 's') + "\r\n" + std::string(511, 'l') +
                                            "\x1A"
                                            "x\x1A"
                                            "y\r\n");
}

TEST(MemoTexts, EndMarkAtTheStartOfALaterBlock) {
  TableRecipe t;
  std::string block = t.memoRaw(std::string(512, 'a') + "\x1A\x1A");
  EXPECT_EQ(listMemo(t, {block}), std::string(512, 'a') + "\r\n");
}

// The block and gathered texts are text variables of the run: after a memo is
// written they keep their value, and its room, so the next record text has to fit
// beside them as well as beside the record text it replaces.
TEST(MemoTexts, TheirTextsKeepTheirRoomAfterTheMemoIsWritten) {
  constexpr int recordLength = 28000;  // two fit, but not beside 4096 gathered bytes
  for (bool memoFirst : {false, true}) {
    SCOPED_TRACE(memoFirst ? "a memo in the first record" : "no memo");
    TableRecipe t;
    t.field("M", 'M', 10).field("C", 'C', 3);
    const std::string number = memoFirst ? t.memo(std::string(4500, 'a')) : "0";
    const std::string filler(recordLength - 11, 'y');
    t.rawRecord(" " + std::string(10 - number.size(), ' ') + number + filler);
    t.rawRecord(" " + std::string(9, ' ') + "0" + filler);
    t.header().recordLength = recordLength;
    RunResult r = listTable(t);
    if (memoFirst) {
      EXPECT_TRUE(r.exitedWith(1)) << r.describe();
      EXPECT_EQ(afterReport(r.out, 2),
                std::string(4096, 'a') + "\r\nyyy\r\n" +
                    report("Platz f\x81r Zeichenkette nicht ausreichend", "0E5D:0228"));
    } else {
      EXPECT_TRUE(r.exitedWith(0)) << r.describe();
      EXPECT_EQ(afterReport(r.out, 2), "yyy\r\nyyy\r\n");
    }
  }
}

TEST(MemoTexts, PositiveBlockNumberWithoutMemoFileIsFailure52) {
  TableRecipe t;
  t.field("M", 'M', 10).record({"0"}).record({"7"});
  t.header().version = versionPlain;
  t.omitMemoFile();
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 1), report("Falscher Dateiname oder Dateinummer", "0E5D:041A"));
}

TEST(MemoTexts, BlockNumbersWhosePositionDoesNotFitAreBadRecordNumbers) {
  for (std::string number : {"4194304", "8388608", "2147483647"}) {
    SCOPED_TRACE(number);
    TableRecipe t;
    t.memo("x");
    t.field("M", 'M', 10).record({number});
    RunResult r = listTable(t);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(afterReport(r.out, 1), report("Falsche Datensatznummer", "0E5D:041A"));
  }
  TableRecipe t;
  t.field("M", 'M', 10).record({"4194303"});  // the last block that has a position
  t.memo("x");
  EXPECT_EQ(afterReport(listTable(t).out, 1), report("Falsche Datensatznummer", "0E5D:045A"));
}

TEST(MemoTexts, BlockNumberTooLargeFor32BitsIsOverflow) {
  TableRecipe t;
  t.memo("x");
  t.field("M", 'M', 10).record({"2147483648"});
  RunResult r = listTable(t);
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  EXPECT_EQ(afterReport(r.out, 1), report(overflow, "0E5D:0400"));
}

}  // namespace
}  // namespace kalmirox::support

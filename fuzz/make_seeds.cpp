// Writes the fuzz target's seed corpus (fuzz/corpus/) into the directory named on
// the command line: the bundled sample tables, and small tables of the kinds the
// end-to-end tests build (every field type, lying headers, the counters' limits,
// memo texts of every shape), each packed in the target's input layout
// (listing_fuzzer.cpp): a route byte, the table's length, the table, the memo file.
//
//   make-fuzz-seeds OUTPUT_DIRECTORY EXAMPLES_DIRECTORY
//
// The output is fixed, so regenerating the corpus changes nothing unless this
// file does.
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/table_builder.h"

namespace {

using kalmirox::support::Bytes;
using kalmirox::support::TableRecipe;
using namespace std::string_literals;

// Bit 0 of the route byte picks the route: clear for the stream, set for the screen.
constexpr char streamRoute = 0;
// The bits above bit 0 hold the terminal's rows less two, so 23 stands for 25 rows and the whole
// byte is 1 | 46 = 47. The bare 1 in the last seed leaves those bits zero, which gives 2 rows.
constexpr char screenRoute = 1 | (23 << 1);  // a terminal of 25 rows

// The table's length takes two bytes, low byte first: a table of 300 bytes is announced as 2C 01.
// A longer table than 65535 bytes cannot be announced, so it throws and main ends with 1. The memo
// file carries no length of its own: it is whatever follows the table.
Bytes packed(char route, std::string_view table, std::string_view memo) {
  if (table.size() > 0xFFFF) throw std::invalid_argument("table longer than 65535 bytes");
  Bytes input(1, route);
  input += kalmirox::support::littleEndian(static_cast<std::int64_t>(table.size()), 2);
  input += table;
  input += memo;
  return input;
}

// One corpus file: its name in the output directory, its route byte and the function that builds
// its table. A recipe that takes a parameter is wrapped in a lambda to fit the same type.
struct Seed {
  std::string name;
  char route;
  std::function<TableRecipe()> table;
};

TableRecipe oneFieldOfEachType() {
  TableRecipe t;
  t.field("NAME", 'C', 10).field("WHEN", 'D', 8).field("AMOUNT", 'N', 8, 2);
  t.field("OK", 'L', 1).field("NOTES", 'M', 10);
  t.lastUpdate(1995, 7, 4);
  // The memo text is stored while the record's values are put together, and what memo() returns
  // becomes the value of the NOTES field. The text has one line end of 0D 0A and one of 8D 0A.
  t.record({"Alice", "19940315", "12.50", "T", t.memo("one\r\ntwo\x8D\nthree")});
  t.deleted({"Bob", "19000101", "-1", "F"});
  t.record({"", "        ", "", "Y", ""});
  return t;
}

// LONGNAMEXYZ has 11 characters and so fills a dBASE name field with no room for a closing NUL. D6
// and L2 have known types at unusual widths, and Z has type byte 0.
TableRecipe unknownTypesAndLongNames() {
  TableRecipe t;
  t.field("c1", 'c', 3).field("LONGNAMEXYZ", 'N', 10, 2).field("F", 'F', 4, 1);
  t.field("Z", '\0', 2).field("D6", 'D', 6).field("L2", 'L', 2);
  t.record({"abc", "1E3", "1.5", "zz", "940315", "T "});
  return t;
}

TableRecipe recordFlags() {
  TableRecipe t;
  t.field("A", 'C', 2);
  // The first byte of each raw record is its deletion flag. The NUL flag is a literal of its own
  // because "\033" would be read as one octal escape, and the s suffix keeps the NUL from ending
  // the string.
  t.rawRecord(" 11").rawRecord("*22").rawRecord(
      "\0"
      "33"s);
  t.rawRecord("#44").rawRecord("*55");
  return t;
}

TableRecipe numericForms() {
  TableRecipe t;
  // The decimals are given here as raw byte values: '2' is 50 and ' ' is 32, not two and none, and
  // 9 is more than a field 6 wide can show.
  t.field("N", 'N', 12, '2').field("P", 'N', 6, ' ').field("Q", 'N', 6, 9);
  t.record({"  1250", "12.5", "-.001"});
  t.record({" 1.5E+3", "1D-2", "  7%"});
  t.record({"99.99", "&", "1.5#"});
  t.record({"123456789012", "-32768", "65536"});
  return t;
}

// The blank in front is the deletion flag, so the text has to fill the field's six columns itself,
// as " 1E400" does; that value lies beyond a double's range.
TableRecipe numericFailure(int decimals, std::string text) {
  TableRecipe t;
  t.field("F", 'N', 6, decimals).rawRecord(" " + text);
  return t;
}

TableRecipe withRecordCount(std::int64_t count) {
  TableRecipe t;
  t.field("A", 'C', 1).field("L", 'L', 1).record({"x", "T"});
  t.header().recordCount = count;
  return t;
}

// Two fields make a true dBASE header 32 + 2 * 32 + 1 = 97 bytes long. Of the lengths the seeds
// claim, 65 would fit a table of one field, and 63 ends inside the first field's descriptor.
TableRecipe withHeaderLength(std::int64_t length) {
  TableRecipe t;
  t.field("A", 'C', 1).field("N", 'N', 3).record({"x", "1"});
  t.header().headerLength = length;
  return t;
}

// The fields need 1 + 3 + 3 + 8 = 15 bytes, but each raw record brings 7, none of them for D. A
// claimed length of 6 cuts into B, and 32768 is negative as a signed 16-bit number.
TableRecipe withRecordLength(std::int64_t length) {
  TableRecipe t;
  t.field("A", 'C', 3).field("B", 'N', 3).field("D", 'D', 8);
  t.rawRecord(" abc123").rawRecord("*def456");
  t.header().recordLength = length;
  return t;
}

TableRecipe missingRecords() {
  TableRecipe t;
  t.field("C", 'C', 3).field("D", 'D', 8).field("N", 'N', 4).field("L", 'L', 1);
  t.field("M", 'M', 10);
  t.record({"abc", "19940315", "12", "T", ""});
  t.header().recordCount = 3;
  t.endOfFile(std::nullopt);
  return t;
}

// 128 fields of 255 bytes take 32640, still within 16 signed bits; the 129th brings the sum to
// 32895. The record itself claims only 2 bytes.
TableRecipe fieldPositionOverflow() {
  TableRecipe t;
  for (int i = 0; i < 129; ++i) t.field("F" + std::to_string(i), 'L', 255);
  t.rawRecord(" T");
  t.header().recordLength = 2;
  return t;
}

// The field position passes 32767 by one after the last field, and the first record
// is deleted: the second is the first whose fields are listed.
TableRecipe fieldPositionPastAfterADeletedRecord() {
  TableRecipe t;
  for (int i = 0; i < 128; ++i) t.field("F" + std::to_string(i), 'C', 255);
  // The flag stands at position 1 and the first field at 2, so the position after this field is 2
  // + 128 * 255 + 126 = 32768. A width of 125 would stay within the limit.
  t.field("LAST", 'C', 126);
  t.rawRecord("*deleted   ").rawRecord(" listed    ");
  t.header().recordLength = 12;
  return t;
}

// Whole numbers of 19 and 20 digits, below and above 2^64.
TableRecipe twentyDigitNumbers() {
  TableRecipe t;
  t.field("N", 'N', 20, 0).field("D", 'N', 20, '2');
  for (const char* text : {"18446744073709551615", "18446744073709551617", "99999999999999999999",
                           "-1844674407370955162", "9223372036854775808"}) {
    t.record({text, text});
  }
  return t;
}

TableRecipe recordTextsFillTheStore() {
  TableRecipe t;
  t.field("A", 'C', 1).field("B", 'C', 254);
  // The flag, the x and 19998 bytes make exactly the 20000 claimed below, although the two fields
  // describe only 255 bytes. The header counts three records where one is present.
  t.rawRecord(" x" + std::string(19998, 'y'));
  t.header().recordLength = 20000;
  t.header().recordCount = 3;
  return t;
}

TableRecipe notDbase(int version) {
  TableRecipe t = oneFieldOfEachType();
  t.header().version = version;
  return t;
}

// Memo texts of every shape, one field each record.
TableRecipe memoShapes() {
  TableRecipe t;
  t.field("M", 'M', 10).field("N", 'C', 1);
  std::string longText;
  // The loop stops at exactly 1100 bytes, so the text runs through two blocks of 512 and 76 bytes
  // into a third.
  for (int i = 0; longText.size() < 1100; ++i) longText += "line " + std::to_string(i) + "\r\n";
  t.record({t.memo("short")});
  t.record({t.memo("")});
  t.record({t.memo(longText)});
  // The first 1A is the last byte of a block and the second opens the next one, so the end mark is
  // split between them. The literal is split because the "a" of "after" would be taken as another
  // hex digit of the escape.
  t.record({t.memoRaw(std::string(511, 's') + "\x1A\x1A"
                                              "after")});
  // A single 1A ends the block here and an x follows it, so the end mark is only the pair further
  // on.
  t.record({t.memoRaw(std::string(511, 'l') + "\x1A"
                                              "x\x1A\x1A")});
  t.record({t.memoRaw(std::string(512, 'a') + "\x1A\x1A")});
  // From here on the memo field holds numbers that are no whole positive block number: fractions,
  // a negative and one below 1.
  t.record({"1.5"});
  t.record({"2.5"});
  t.record({"-3"});
  t.record({"0.5"});
  return t;
}

TableRecipe memoWithoutEndMark() {
  TableRecipe t;
  t.field("M", 'M', 10);
  std::string lineFeeds;
  // Each round is 12 + 500 = 512 bytes, so each of the text's twelve blocks begins with a run of
  // line feeds.
  for (int i = 0; i < 12; ++i) lineFeeds += std::string(12, '\n') + std::string(500, 'a');
  t.record({t.memoRaw(std::string(512 * 3, 'x'))});
  t.record({t.memoRaw(lineFeeds)});
  t.record({"99"});  // past the end of the memo file
  return t;
}

TableRecipe memoBlockNumber(std::string number) {
  TableRecipe t;
  // This text only gives the memo file some content; the record names another block. Block 4194303
  // starts at byte 2147483136, the last block start that fits a signed 32-bit offset, and 4194304
  // starts at 2^31.
  t.memo("x");
  t.field("M", 'M', 10).record({number});
  return t;
}

TableRecipe memoWithoutMemoFile() {
  TableRecipe t;
  t.field("M", 'M', 10).record({"0"}).record({"7"});
  t.header().version = kalmirox::support::versionPlain;
  t.omitMemoFile();
  return t;
}

TableRecipe manyFields() {
  TableRecipe t;
  const char types[] = {'C', 'D', 'N', 'L', 'M'};
  // Type, width and decimals repeat every 5, 7 and 3 fields, so no two of the 60 fields agree in
  // all three. Field 7, for example, is an N of width 1 with 1 decimal.
  for (int i = 0; i < 60; ++i) t.field("F" + std::to_string(i), types[i % 5], 1 + i % 7, i % 3);
  t.record({});
  t.header().recordCount = 4;
  return t;
}

TableRecipe largestCountOfTinyRecords() {
  TableRecipe t;
  t.field("A", 'C', 1).rawRecord(" a").rawRecord(" b");
  t.header().recordCount = 32767;
  t.endOfFile(std::nullopt);
  return t;
}

TableRecipe controlBytesInText() {
  TableRecipe t;
  t.field("C", 'C', 12);
  t.rawRecord(" a\tb\r\nc\x07\x1A\x84\x0B\x0C");
  // Twelve tabs at stops 8 columns apart reach past column 80.
  t.rawRecord(" " + std::string(12, '\t'));
  t.rawRecord(" " + std::string(12, '\xDB'));
  return t;
}

TableRecipe wideItems() {
  TableRecipe t;
  // 81 is one more than the 80 columns of a full line.
  t.field("W", 'C', 200).field("V", 'C', 81);
  t.record({std::string(200, 'w'), std::string(81, 'v')});
  return t;
}

// Names must differ, since a later seed would overwrite an earlier one of the same name. The fuzz
// target's test compares only seeds on the stream route with the tool and demands at least 20 such
// inputs, so moving seeds to the screen route takes them out of that comparison.
std::vector<Seed> seeds() {
  return {
      {"all_field_types", streamRoute, oneFieldOfEachType},
      {"all_field_types_screen", screenRoute, oneFieldOfEachType},
      {"unknown_types_long_names", streamRoute, unknownTypesAndLongNames},
      {"record_flags", streamRoute, recordFlags},
      {"numeric_forms", streamRoute, numericForms},
      {"numeric_decimals_percent", streamRoute, [] { return numericFailure('%', "    12"); }},
      {"numeric_suffix_percent", streamRoute, [] { return numericFailure(0, " 1.5% "); }},
      {"numeric_too_large", streamRoute, [] { return numericFailure(0, " 1E400"); }},
      {"count_zero", streamRoute, [] { return withRecordCount(0); }},
      {"count_negative", streamRoute, [] { return withRecordCount(-1); }},
      {"count_32768", streamRoute, [] { return withRecordCount(32768); }},
      {"count_large_negative", streamRoute, [] { return withRecordCount(-1000000000); }},
      {"count_32767_tiny_records", streamRoute, largestCountOfTinyRecords},
      {"header_length_32767", streamRoute, [] { return withHeaderLength(32767); }},
      {"header_length_63", streamRoute, [] { return withHeaderLength(63); }},
      {"header_length_65", streamRoute, [] { return withHeaderLength(65); }},
      {"header_length_negative", streamRoute, [] { return withHeaderLength(-40); }},
      {"record_length_0", streamRoute, [] { return withRecordLength(0); }},
      {"record_length_negative", streamRoute, [] { return withRecordLength(32768); }},
      {"record_length_32767", streamRoute, [] { return withRecordLength(32767); }},
      {"record_length_short", streamRoute, [] { return withRecordLength(6); }},
      {"missing_records", streamRoute, missingRecords},
      {"field_position_overflow", streamRoute, fieldPositionOverflow},
      {"field_position_past_after_deleted", streamRoute, fieldPositionPastAfterADeletedRecord},
      {"numeric_twenty_digits", streamRoute, twentyDigitNumbers},
      {"record_texts_fill_store", streamRoute, recordTextsFillTheStore},
      {"not_dbase_0x30", streamRoute, [] { return notDbase(0x30); }},
      {"plain_version_memo_field", streamRoute, memoWithoutMemoFile},
      {"memo_shapes", streamRoute, memoShapes},
      {"memo_shapes_screen", screenRoute, memoShapes},
      {"memo_without_end_mark", streamRoute, memoWithoutEndMark},
      {"memo_block_4194303", streamRoute, [] { return memoBlockNumber("4194303"); }},
      {"memo_block_4194304", streamRoute, [] { return memoBlockNumber("4194304"); }},
      {"memo_block_2147483648", streamRoute, [] { return memoBlockNumber("2147483648"); }},
      {"many_fields", streamRoute, manyFields},
      {"control_bytes_in_text", streamRoute, controlBytesInText},
      {"control_bytes_in_text_screen", screenRoute, controlBytesInText},
      {"wide_items", streamRoute, wideItems},
      {"wide_items_small_screen", 1, wideItems},  // a terminal of 2 rows
  };
}

// Each example gives two seeds with the same files, one for each route: CUST becomes example_CUST
// and example_CUST_screen.
void writeExample(const std::filesystem::path& out, const std::filesystem::path& examples,
                  std::string_view name, bool withMemo) {
  Bytes table = kalmirox::support::readBytes(examples / (std::string(name) + ".DBF"));
  Bytes memo =
      withMemo ? kalmirox::support::readBytes(examples / (std::string(name) + ".DBT")) : "";
  kalmirox::support::writeBytes(out / ("example_" + std::string(name)),
                                packed(streamRoute, table, memo));
  kalmirox::support::writeBytes(out / ("example_" + std::string(name) + "_screen"),
                                packed(screenRoute, table, memo));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-fuzz-seeds OUTPUT_DIRECTORY EXAMPLES_DIRECTORY\n";
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    // A directory that exists already is kept with its files, so a seed that was renamed or
    // dropped from the list stays there until it is deleted by hand.
    std::filesystem::create_directories(out);
    for (const Seed& seed : seeds()) {
      TableRecipe table = seed.table();
      // The layout cannot tell a missing memo file from an empty one: both leave nothing after the
      // table.
      Bytes memo = table.hasMemoFile() ? table.memoBytes() : "";
      kalmirox::support::writeBytes(out / seed.name, packed(seed.route, table.tableBytes(), memo));
    }
    writeExample(out, argv[2], "CUST", true);
    writeExample(out, argv[2], "PARTS", false);
  } catch (const std::exception& failure) {
    // Seeds written before the failure stay in the directory, so an exit status of 1 can leave the
    // corpus half renewed.
    std::cerr << "make-fuzz-seeds: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

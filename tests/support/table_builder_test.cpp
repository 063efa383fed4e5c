// The builder's bytes against hand-written dumps: a layout fault here would make
// every test that uses it check the tool against a wrong table.
#include "support/table_builder.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kalmirox::support {
namespace {

// Bytes from a hex dump such as "03 7C 0D"; blanks and line breaks are ignored.
Bytes fromHex(std::string_view dump) {
  Bytes bytes;
  std::string digits;
  for (const char c : dump) {
    if (c == ' ' || c == '\n') continue;
    digits += c;
    // Two digits make one byte: "7" then "C" gives "7C", which stoi reads in base 16 as 124. A
    // dump therefore needs an even number of digits.
    if (digits.size() == 2) {
      bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

TEST(TableBuilder, WritesATableAsDbaseWritesIt) {
  TableRecipe t;
  t.field("NAME", 'C', 5).field("AGE", 'N', 3);
  t.lastUpdate(2024, 3, 15);
  t.record({"Ann", "42"});
  t.deleted({"Bob", "7"});

  // The lengths follow from the fields: the header is 32 bytes, two descriptors of 32 and the
  // terminator, so 97 = 0x61; a record is the deletion flag plus 5 and 3, so 9. The year is stored
  // less 1900: 2024 gives 124 = 0x7C.
  const Bytes expected = fromHex(
      // header: version 3, date 124/3/15, 2 records, header length 97, record length 9
      "03 7C 03 0F  02 00 00 00  61 00  09 00  00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      // NAME, C, width 5
      "4E 41 4D 45 00 00 00 00 00 00 00  43  00 00 00 00"
      "05 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      // AGE, N, width 3
      "41 47 45 00 00 00 00 00 00 00 00  4E  00 00 00 00"
      "03 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "0D"
      // " Ann   42": text left-aligned, number right-aligned
      "20  41 6E 6E 20 20  20 34 32"
      // "*Bob    7"
      "2A  42 6F 62 20 20  20 20 37"
      "1A");
  EXPECT_EQ(t.tableBytes(), expected);
  EXPECT_FALSE(t.hasMemoFile());
}

TEST(TableBuilder, WritesAMemoFileBlockByBlock) {
  TableRecipe t;
  t.field("NOTES", 'M', 10);
  t.record({t.memo("Hi\r\n")});
  t.record({t.memo(Bytes(600, 'x'))});  // blocks 2 and 3
  t.record({});                         // no memo: blanks
  t.record({t.memoRaw("abc")});

  // Block 0 is the header, and each memo starts on a multiple of 512. "Hi" takes block 1, the 600
  // bytes with their two end marks make 602 and so take blocks 2 and 3, and "abc" takes block 4,
  // which leaves 5 as the next free one.
  Bytes memo(5 * 512, '\0');
  memo[0] = 5;  // the next free block
  memo.replace(512, 6, "Hi\r\n\x1A\x1A");
  memo.replace(1024, 600, Bytes(600, 'x'));
  memo.replace(1624, 2, "\x1A\x1A");
  memo.replace(2048, 3, "abc");
  EXPECT_EQ(t.memoBytes(), memo);

  const Bytes table = t.tableBytes();
  ASSERT_EQ(table.size(), 32 + 32 + 1 + 4 * 11 + 1);
  EXPECT_EQ(static_cast<unsigned char>(table[0]), 0x83);
  // The records start at 32 + 32 + 1 = 65; each is a blank flag followed by the block number,
  // right-aligned in ten places.
  EXPECT_EQ(table.substr(65, 44),
            "          1"
            "          2"
            "           "
            "          4");
  EXPECT_TRUE(t.hasMemoFile());
}

// The text fills bytes 512 to 1022, so the first mark is the last byte of block 1, at 1023, and
// the second opens block 2, at 1024. The 513 bytes thus use two blocks, and 3 is the next free.
TEST(TableBuilder, MemoOf511BytesSplitsItsEndMarkOverTwoBlocks) {
  MemoRecipe memo;
  EXPECT_EQ(memo.text(Bytes(511, 'a')), 1);
  EXPECT_EQ(memo.nextFreeBlock(), 3);
  const Bytes bytes = memo.bytes();
  ASSERT_EQ(bytes.size(), 3 * 512);
  EXPECT_EQ(bytes.substr(1022, 3), "a\x1A\x1A");
  EXPECT_EQ(bytes[1025], '\0');
}

TEST(TableBuilder, MemoFileWithoutPaddingEndsAfterItsBytes) {
  MemoRecipe memo;
  memo.raw("tail", MemoRecipe::Padding::none);
  EXPECT_EQ(memo.bytes().size(), 512 + 4);
  EXPECT_EQ(memo.text("next"), 2);  // the next text still starts a block

  MemoRecipe headerOnly;
  // The stored number replaces the counted one; -2 is FE FF FF FF with the lowest byte first, of
  // which the cut keeps three bytes.
  headerOnly.storeNextFreeBlock(-2).truncateAt(3);
  EXPECT_EQ(headerOnly.bytes(), fromHex("FE FF FF"));
}

TEST(TableBuilder, EmptyTableHasTerminatorThenEndOfFile) {
  TableRecipe t;
  t.field("A", 'L', 1);
  const Bytes bytes = t.tableBytes();
  ASSERT_EQ(bytes.size(), 32 + 32 + 2);
  EXPECT_EQ(bytes.substr(4, 8), fromHex("00 00 00 00  41 00  02 00"));
  EXPECT_EQ(bytes.substr(64), "\x0D\x1A");
  EXPECT_EQ(bytes.substr(1, 3), fromHex("7C 01 01"));  // the default date
}

// Each case makes the table lie in one way and names the bytes that must show it.
TEST(TableBuilder, OverridesStoreTheirBytes) {
  struct Case {
    const char* name;
    std::function<void(TableRecipe&)> lie;
    std::size_t offset;
    Bytes bytes;
  };
  // Numbers too large for their bytes keep the low ones, lowest first: 300 - 256 = 44 = 0x2C, and
  // 70000 - 65536 = 4464 = 0x1170, stored as 70 11. Descriptors count from 1, so descriptor(2)
  // starts at 32 + 32.
  const std::vector<Case> cases = {
      {"version", [](TableRecipe& t) { t.header().version = 0x8B; }, 0, fromHex("8B")},
      {"year over 255 wraps", [](TableRecipe& t) { t.header().year = 300; }, 1, fromHex("2C")},
      {"date bytes", [](TableRecipe& t) { t.lastUpdate(1900, 13, 0); }, 1, fromHex("00 0D 00")},
      {"record count 40000", [](TableRecipe& t) { t.header().recordCount = 40000; }, 4,
       fromHex("40 9C 00 00")},
      {"record count -1", [](TableRecipe& t) { t.header().recordCount = -1; }, 4,
       fromHex("FF FF FF FF")},
      {"record count 2^31", [](TableRecipe& t) { t.header().recordCount = 2147483648LL; }, 4,
       fromHex("00 00 00 80")},
      {"header length -1", [](TableRecipe& t) { t.header().headerLength = -1; }, 8,
       fromHex("FF FF")},
      {"header length 70000", [](TableRecipe& t) { t.header().headerLength = 70000; }, 8,
       fromHex("70 11")},
      {"record length 32768", [](TableRecipe& t) { t.header().recordLength = 32768; }, 10,
       fromHex("00 80")},
      {"raw descriptor byte", [](TableRecipe& t) { t.descriptor(2)[17] = '2'; }, 32 + 32 + 17,
       fromHex("32")},
      {"descriptor name of 11 letters", [](TableRecipe& t) { t.field("ABCDEFGHIJK", 'C', 1); },
       32 * 3, "ABCDEFGHIJKC"},
      {"patch in the reserved bytes", [](TableRecipe& t) { t.patch(12, "\x01\x02"); }, 12,
       fromHex("01 02 00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableRecipe t;
    t.field("NAME", 'C', 4).field("PRICE", 'N', 6, 2);
    t.record({"Ann", "1.50"});
    const Bytes plain = t.tableBytes();
    c.lie(t);
    const Bytes bytes = t.tableBytes();
    ASSERT_GE(bytes.size(), c.offset + c.bytes.size());
    EXPECT_EQ(bytes.substr(c.offset, c.bytes.size()), c.bytes);
    // Without this a case would also pass if its bytes had been in the plain table already and the
    // lie changed nothing.
    EXPECT_NE(bytes, plain);
  }
}

TEST(TableBuilder, LayoutPartsCanBeLeftOutOrAdded) {
  TableRecipe t;
  t.field("C", 'C', 2);
  t.record({"ab"});
  t.rawRecord("#xyz");  // longer than the record length: stored as it stands
  t.terminator(std::nullopt).afterHeader("PAD").endOfFile(std::nullopt).trailing("!!");

  const Bytes bytes = t.tableBytes();
  // The header length counts the padding and leaves out the missing terminator. The raw record
  // adds to the record count, yet the record length stays 3, the flag and two characters.
  EXPECT_EQ(bytes.substr(4, 8), fromHex("02 00 00 00  43 00  03 00"));  // 64 + 3
  EXPECT_EQ(bytes.substr(64), "PAD ab#xyz!!");
}

TEST(TableBuilder, PatchPastTheEndExtendsWithZerosAndTruncationCuts) {
  TableRecipe t;
  t.field("C", 'C', 1);
  t.patch(70, "Z");
  // The table itself ends at byte 65, so 66 to 69 are filled with zeros before the Z at 70.
  EXPECT_EQ(t.tableBytes().substr(64), fromHex("0D 1A 00 00 00 00 5A"));
  t.truncateAt(10);
  EXPECT_EQ(t.tableBytes().size(), 10);
  // Zero is a real length here, not a way to switch the cut off.
  t.truncateAt(0);
  EXPECT_EQ(t.tableBytes(), "");
}

TEST(TableBuilder, MistakesInTheDescriptionThrow) {
  TableRecipe t;
  // Eleven letters fill the name's bytes, so twelve cannot fit; a width of 256 is one more than a
  // byte holds.
  EXPECT_THROW(t.field("TWELVE_CHARS", 'C', 1), std::invalid_argument);
  EXPECT_THROW(t.field("WIDE", 'C', 256), std::invalid_argument);
  t.field("A", 'C', 2);
  EXPECT_THROW(t.record({"abc"}), std::invalid_argument);
  EXPECT_THROW(t.record({"a", "b"}), std::invalid_argument);
  // Only A was added: a refused field must leave no descriptor behind, or number 2 would exist.
  EXPECT_THROW(t.descriptor(2), std::out_of_range);
}

TEST(TableBuilder, WriteToMakesTheMemoFileOnlyWhenItBelongs) {
  TempDir dir;
  TableRecipe withMemo;
  withMemo.field("M", 'M', 10);
  EXPECT_EQ(withMemo.writeTo(dir.path(), "CUST"), dir.file("CUST.DBF"));
  EXPECT_EQ(dir.read("CUST.DBF"), withMemo.tableBytes());
  EXPECT_EQ(dir.read("CUST.DBT"), withMemo.memoBytes());
  // With no memos the file is just the header block, whose next free block is 1.
  EXPECT_EQ(withMemo.memoBytes(), fromHex("01 00 00 00") + Bytes(508, '\0'));

  withMemo.omitMemoFile();
  withMemo.header().version = versionPlain;
  withMemo.writeTo(dir.path(), "NOMEMO");
  EXPECT_TRUE(std::filesystem::exists(dir.file("NOMEMO.DBF")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("NOMEMO.DBT")));
}

}  // namespace
}  // namespace kalmirox::support

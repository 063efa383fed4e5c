// The header and descriptor layouts, the field count and the field table's bounds.
#include "listing/table_layout.h"

#include <gtest/gtest.h>

#include "run/run_state.h"
#include "support/run_failure.h"

namespace kalmirox::listing {
namespace {

// Hand-built bytes go through the header and descriptor decoders, and the results are compared
// with known values. Field counts are then worked out from header lengths alone, negative ones
// included. A field table is created last to probe the limits on its count and entry numbers, the
// one case here that sets up a run state.
TEST(TableLayoutTest, HeaderIntegersAreLittleEndianAndSigned) {
  HeaderBytes bytes{};
  bytes = {0x83, 124, 12, 31, 0x78, 0x56, 0x34, 0x92, 0x61, 0x00, 0xFF, 0xFF};
  TableHeader header = decodeTableHeader(bytes);
  EXPECT_EQ(header.version, 0x83);
  EXPECT_EQ(header.year, 124);
  EXPECT_EQ(header.month, 12);
  EXPECT_EQ(header.day, 31);
  // The highest of the four bytes, 0x92, sets the sign bit, so this count is negative.
  EXPECT_EQ(header.recordCount, static_cast<std::int32_t>(0x92345678u));
  EXPECT_EQ(header.headerLength, 97);
  EXPECT_EQ(header.recordLength, -1);
}

TEST(TableLayoutTest, DescriptorFieldsAtTheirOffsets) {
  DescriptorBytes bytes{'N', 'A', 'M', 'E'};
  bytes[11] = 'C';
  bytes[12] = 'X';  // not read
  bytes[16] = 255;
  bytes[17] = '2';
  FieldDescriptor field = decodeFieldDescriptor(bytes);
  // The explicit length 11 keeps the zeros after NAME in the comparison; the bare literal would
  // end at the first.
  EXPECT_EQ(std::string(field.name.begin(), field.name.end()),
            std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(field.type, 'C');
  EXPECT_EQ(field.width, 255);
  EXPECT_EQ(field.decimalCount, '2');
}

// Each expected count is the length divided by 32, truncated toward zero, minus one: 97 gives 3 -
// 1 = 2, and -31 gives 0 - 1 = -1.
TEST(TableLayoutTest, FieldCountFollowsFromTheHeaderLengthAlone) {
  struct Case {
    std::int16_t headerLength, count;
  } cases[] = {{97, 2},  {96, 2}, {127, 2}, {63, 0},   {64, 1},   {65, 1},       {32, 0},
               {31, -1}, {0, -1}, {-1, -1}, {-31, -1}, {-32, -2}, {32767, 1022}, {-32768, -1025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerLength);
    EXPECT_EQ(fieldCountFor(c.headerLength), c.count);
  }
}

TEST(TableLayoutTest, FieldTableRefusesCountsBelowOneAndNumbersOutsideItsEntries) {
  run::RunState state;
  for (std::int16_t count : {0, -1, -1025}) {
    SCOPED_TRACE(count);
    FieldTable fields;
    EXPECT_FAILURE(fields.create(count), failure::FailureCode::subscriptOutOfRange);
  }
  FieldTable fields;
  fields.create(maxFieldCount);
  EXPECT_EQ(fields.count(), 1022);
  // Entries are numbered from 1, so 1022 is the last.
  fields.entry(1022)[0] = 'X';
  EXPECT_EQ(fields.entry(1022)[0], 'X');
  EXPECT_FAILURE(fields.entry(0), failure::FailureCode::subscriptOutOfRange);
  EXPECT_FAILURE(fields.entry(1023), failure::FailureCode::subscriptOutOfRange);
  // Its memory is apart from the text store.
  EXPECT_EQ(text::theStore().used(), 0);
}

}  // namespace
}  // namespace kalmirox::listing

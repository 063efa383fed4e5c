// The two files as the tool reads them: the table file's header and field
// descriptors, the records, and the memo file's blocks.
//
// Offsets are 0-based byte offsets in the file; all integers are little-endian.
// Neither file's size is tested: bytes past the end read as zeros.
//
// TableHeader (32 bytes):           FieldDescriptor (32 bytes), descriptor i at 32 * i:
//   0  version      unsigned byte      0  name           11 bytes as stored
//   1  year         unsigned byte     11  type           one byte
//   2  month        unsigned byte     12  (not read)     4 bytes
//   3  day          unsigned byte     16  width          unsigned byte
//   4  record count 32-bit signed     17  decimal count  unsigned byte
//   8  header len   16-bit signed     18  (not read)     14 bytes
//  10  record len   16-bit signed
//  12  (not read)   20 bytes
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kalmirox::listing {

constexpr int tableHeaderSize = 32;
constexpr int fieldDescriptorSize = 32;
constexpr int fieldNameSize = 11;
constexpr int memoBlockSize = 512;
// The end mark of a memo text: two bytes 26. Only the first pair in a block counts.
constexpr char endMarkByte = 26;
constexpr std::string_view endMark = "\x1A\x1A";
// A record whose flag byte (its first) is this is deleted and prints nothing.
constexpr char deletedFlag = '*';
// Versions: a table without memo file, and one whose memo texts lie in a memo file.
constexpr std::uint8_t versionPlain = 3;
constexpr std::uint8_t versionWithMemo = 131;
// The largest field count a 16-bit header length allows: (32767 / 32) - 1.
constexpr int maxFieldCount = 1022;

using HeaderBytes = std::array<std::uint8_t, tableHeaderSize>;
using DescriptorBytes = std::array<std::uint8_t, fieldDescriptorSize>;

struct TableHeader {
  std::uint8_t version = 0;
  std::uint8_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int32_t recordCount = 0;
  std::int16_t headerLength = 0;
  std::int16_t recordLength = 0;
};
TableHeader decodeTableHeader(std::span<const std::uint8_t, tableHeaderSize> bytes);

struct FieldDescriptor {
  std::span<const std::uint8_t, fieldNameSize> name;  // a view into the entry
  std::uint8_t type = 0;
  std::uint8_t width = 0;
  std::uint8_t decimalCount = 0;
};
FieldDescriptor decodeFieldDescriptor(std::span<const std::uint8_t, fieldDescriptorSize> bytes);

// The field types the listing knows, and `other` for the rest. Only the five
// capital letters C, D, N, L and M name known types; any other type byte (a
// lower-case "c" too) is of no known type.
enum class FieldType : std::uint8_t { character, date, numeric, logical, memo, other };
FieldType fieldTypeOf(std::uint8_t typeByte);
// "Character", "Date", "Numeric", "Logical" or "Memo"; empty for `other`.
std::string_view fieldTypeName(FieldType type);

// The field count follows from the header length alone: header length / 32
// (truncated toward zero) minus 1, from -1025 to 1022.
std::int16_t fieldCountFor(std::int16_t headerLength);

// The field descriptors of the table, entries 1 to field count, each the 32 bytes
// of one descriptor as read.
class FieldTable {
 public:
  // Creates the entries 1 to `count`, all zero: failure 9 for a count below 1,
  // failure 7 when their memory cannot be had.
  void create(std::int16_t count);
  std::int16_t count() const { return static_cast<std::int16_t>(entries_.size()); }
  // Entry `number` (1 to count); failure 9 for any other number.
  DescriptorBytes& entry(int number);

 private:
  std::vector<DescriptorBytes> entries_;
};

}  // namespace kalmirox::listing

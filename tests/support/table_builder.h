// Builds the bytes of a table file (.DBF) and its memo file (.DBT) from a compact
// description, so that a test states its table beside what it expects.
//
// Left alone, a TableRecipe lays the files out exactly as dBASE III writes them:
//
//   table file                                  memo file
//   0    header, 32 bytes                       block 0: next free block number
//   32   field descriptor 1, 32 bytes                    (32-bit little-endian), zeros
//   ...  one descriptor per field               block 1 on: each text starts a block,
//   32n+32  terminator 0x0D                              ends with 0x1A 0x1A, and is
//   then the records: deletion flag, fields              padded with zeros to the
//   last  end-of-file byte 0x1A                          next block boundary
//
// Every part can be made to lie: each header field can be set to any value (it is
// stored modulo its width, so -1 as a record count gives FF FF FF FF), descriptor
// bytes can be edited raw, records can be given as raw bytes, raw bytes can be
// patched in anywhere, and either file can be cut at any length.
//
// Usage:
//
//   TableRecipe t;
//   t.field("NAME", 'C', 20).field("SALARY", 'N', 8, 2).field("NOTES", 'M', 10);
//   t.lastUpdate(2024, 3, 15);                       // header bytes 124 3 15
//   t.record({"Alice", "1234.50", t.memo("hello\r\nworld")});
//   t.deleted({"Bob", "12.00"});                     // '*' flag, NOTES blank
//   t.rawRecord(" garbage");                         // exact bytes, flag included
//   t.header().recordCount = 40000;                  // lie about the count
//   t.descriptor(2)[17] = '2';                       // decimal count as the digit "2"
//   t.writeTo(dir, "CUST");                          // CUST.DBF and CUST.DBT
//
// Field values are given in their stored form and padded to the field width with
// blanks: left-aligned for every type but "N" and "M", which are right-aligned as
// dBASE III stores numbers and memo block numbers. A value wider than its field, a
// record with more values than fields, and a name longer than 11 bytes are
// mistakes in the test and throw std::invalid_argument; use rawRecord or
// descriptor() to store such bytes on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmirox::support {

// All byte strings are std::string: it holds every byte value, NUL included.
using Bytes = std::string;

constexpr std::size_t headerSize = 32;
constexpr std::size_t descriptorSize = 32;
constexpr std::size_t fieldNameSize = 11;
constexpr std::size_t memoBlockSize = 512;
constexpr char headerTerminator = 0x0D;
constexpr char endOfFileByte = 0x1A;
constexpr std::string_view memoEndMark = "\x1A\x1A";
constexpr int versionPlain = 3;       // a table without memo file
constexpr int versionWithMemo = 131;  // 0x83: a table whose memo texts lie in a .DBT
// The date a table carries unless the test sets one: 1 January 2024.
constexpr int defaultYearByte = 124;
constexpr int defaultMonth = 1;
constexpr int defaultDay = 1;

// Writes `bytes` to `path` exactly, replacing the file. Throws std::runtime_error.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
// All bytes of a file. Throws std::runtime_error when it cannot be read.
Bytes readBytes(const std::filesystem::path& path);

// The memo file: block 0 is its header, the texts follow from block 1 on.
class MemoRecipe {
 public:
  enum class Padding {
    toBlock,  // zeros up to the next block boundary, as dBASE III leaves a block
    none,     // the file ends right after the bytes (unless more blocks follow)
  };

  // Stores `text` followed by the end mark from the start of the next free block
  // and returns the number of that block. A text of 511 bytes puts the end mark's
  // two bytes into two blocks.
  std::int32_t text(std::string_view text, Padding padding = Padding::toBlock);
  // Stores `bytes` as they stand (no end mark) from the start of the next free
  // block and returns its number: for texts without end mark, split end marks,
  // blocks of any content.
  std::int32_t raw(std::string_view bytes, Padding padding = Padding::toBlock);

  // The block number the next text will get (1 for an empty memo file).
  std::int32_t nextFreeBlock() const;
  // Overrides the number stored in the first 4 bytes of block 0 (modulo 2^32).
  MemoRecipe& storeNextFreeBlock(std::int64_t number);
  // Cuts the finished file to `length` bytes (no effect when it is shorter).
  MemoRecipe& truncateAt(std::size_t length);
  // Overwrites the finished file at `offset` with `bytes`, extending it with
  // zeros when the offset lies past its end. Applied in order, before truncation.
  MemoRecipe& patch(std::size_t offset, std::string_view bytes);

  // True once a text or raw block was stored.
  bool hasBlocks() const { return !body_.empty(); }
  Bytes bytes() const;

 private:
  std::int32_t startBlock();

  Bytes body_;  // blocks 1 on
  std::optional<std::int64_t> storedNextFree_;
  std::vector<std::pair<std::size_t, Bytes>> patches_;
  std::optional<std::size_t> truncateAt_;
};

// The header fields of a table; each one left unset is worked out from the
// fields and records. Values are stored modulo 2^(8 * width), so negative and
// oversized values give their two's-complement bytes.
struct HeaderFields {
  std::optional<int> version;  // default 131 when the table has a memo field or memo text, else 3
  std::optional<int> year;     // the year byte: year - 1900
  std::optional<int> month;
  std::optional<int> day;
  std::optional<std::int64_t> recordCount;   // default: the records given
  std::optional<std::int64_t> headerLength;  // default: offset of the first record
  std::optional<std::int64_t> recordLength;  // default: 1 + the sum of the field widths
};

class TableRecipe {
 public:
  // Adds a field: its descriptor (name NUL-padded to 11 bytes, type, width,
  // decimal count, zeros elsewhere) and its place in the records. `type` and
  // `decimalCount` may be any byte, e.g. 'F', '\0' or the digit '2'.
  TableRecipe& field(std::string_view name, char type, int width, int decimalCount = 0);

  // The 32 descriptor bytes of field `number` (1-based), to edit raw. Records are
  // still laid out with the width given to field(). Its size is not checked: a
  // descriptor made shorter or longer shifts all that follows.
  Bytes& descriptor(int number);

  // Records: `values` fill the fields in order; fields without a value are blank.
  TableRecipe& record(const std::vector<std::string>& values, char deletionFlag = ' ');
  TableRecipe& deleted(const std::vector<std::string>& values) { return record(values, '*'); }
  // A record of exactly these bytes, deletion flag included.
  TableRecipe& rawRecord(std::string_view bytes);

  // Memo texts, stored in this table's memo file; the result is the block number
  // as the text a memo field holds (record() right-aligns it in the field).
  std::string memo(std::string_view text);
  std::string memoRaw(std::string_view bytes);
  // writeTo makes no memo file even though the table has memo fields.
  TableRecipe& omitMemoFile();

  // The header fields, to override any of them.
  HeaderFields& header() { return header_; }
  // The date of the last update as dBASE III stores it: year - 1900, month, day.
  TableRecipe& lastUpdate(int year, int month, int day);

  // The byte after the descriptors (0x0D by default; nullopt leaves it out).
  TableRecipe& terminator(std::optional<char> byte);
  // Bytes between the terminator and the first record (counted into the default
  // header length).
  TableRecipe& afterHeader(std::string_view bytes);
  // The byte after the last record (0x1A by default; nullopt leaves it out).
  TableRecipe& endOfFile(std::optional<char> byte);
  // Bytes after the end-of-file byte.
  TableRecipe& trailing(std::string_view bytes);
  // Overwrites the finished file at `offset`, extending it with zeros when the
  // offset lies past its end. Patches apply in order, before truncation.
  TableRecipe& patch(std::size_t offset, std::string_view bytes);
  // Cuts the finished file to `length` bytes (no effect when it is shorter).
  TableRecipe& truncateAt(std::size_t length);

  // True when writeTo makes a memo file: the table has a memo field or memo
  // blocks, and omitMemoFile() was not called.
  bool hasMemoFile() const;
  Bytes tableBytes() const;
  Bytes memoBytes() const { return memo_.bytes(); }

  // Writes `baseName`.DBF and, when hasMemoFile(), `baseName`.DBT into `directory`;
  // returns the table file's path.
  std::filesystem::path writeTo(const std::filesystem::path& directory,
                                std::string_view baseName) const;

 private:
  struct Field {
    Bytes descriptor;
    char type;
    int width;
  };

  Bytes layRecord(const std::vector<std::string>& values, char deletionFlag) const;
  bool hasMemoField() const;

  std::vector<Field> fields_;
  std::vector<Bytes> records_;
  HeaderFields header_;
  MemoRecipe memo_;
  bool omitMemoFile_ = false;
  std::optional<char> terminator_ = headerTerminator;
  Bytes afterHeader_;
  std::optional<char> endOfFile_ = endOfFileByte;
  Bytes trailing_;
  std::vector<std::pair<std::size_t, Bytes>> patches_;
  std::optional<std::size_t> truncateAt_;
};

// Little-endian integers of 1, 2 or 4 bytes, modulo 2^(8 * width).
Bytes littleEndian(std::int64_t value, std::size_t width);

}  // namespace kalmirox::support

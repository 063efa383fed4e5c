/*
 * Collects the parts of a table file and its memo file and joins them into finished bytes on
 * demand. The chained calls only store descriptors, records, overrides and patches; tableBytes()
 * and bytes() are const and build the file anew at each call, so a recipe can be changed and built
 * again. Fields must be added before the records that use them, because a record is laid out at
 * once with the fields known by then. A memo text likewise gets its block number as it is stored,
 * ready to go into a record as text.
 */
#include "support/table_builder.h"

#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace kalmirox::support {
namespace {

// Descriptor offsets of the bytes a field sets.
constexpr std::size_t typeOffset = 11;
constexpr std::size_t widthOffset = 16;
constexpr std::size_t decimalCountOffset = 17;

// Runs last on the joined file, so a patch can overwrite computed header bytes, and the cut can
// take away what a patch wrote or added.
void applyPatches(Bytes& file, const std::vector<std::pair<std::size_t, Bytes>>& patches,
                  std::optional<std::size_t> truncateAt) {
  for (const auto& [offset, bytes] : patches) {
    // std::string::replace throws for an offset past the end, so the file grows first: 2 bytes at
    // offset 10 of a 4-byte file make it 12 long, with zeros at 4 to 9.
    if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
    file.replace(offset, bytes.size(), bytes);
  }
  // Without the size test, resize would lengthen a shorter file with zeros.
  if (truncateAt && *truncateAt < file.size()) file.resize(*truncateAt);
}

// Rounds up to whole blocks: 513 bytes become 1024, while 512 bytes and an empty body stay as they
// are.
void padToBlock(Bytes& body) {
  body.resize((body.size() + memoBlockSize - 1) / memoBlockSize * memoBlockSize, '\0');
}

// Numbers and memo block numbers are stored right-aligned; everything else left-aligned.
bool rightAligned(char type) { return type == 'N' || type == 'M'; }

}  // namespace

Bytes littleEndian(std::int64_t value, std::size_t width) {
  // Unsigned, so that negative values wrap: -1 in 4 bytes gives FF FF FF FF, and 40000 in 2 bytes
  // gives 40 9C.
  auto bits = static_cast<std::uint64_t>(value);
  Bytes bytes;
  for (std::size_t i = 0; i < width; ++i) {
    bytes.push_back(static_cast<char>(bits & 0xFF));
    bits >>= 8;
  }
  return bytes;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so the test below also catches a failure of the last write; a
  // failed opening shows there too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- MemoRecipe ---

std::int32_t MemoRecipe::startBlock() {
  // A block stored with Padding::none is filled up only here, when another one follows it.
  padToBlock(body_);
  return nextFreeBlock();
}

std::int32_t MemoRecipe::text(std::string_view text, Padding padding) {
  Bytes bytes(text);
  bytes += memoEndMark;
  return raw(bytes, padding);
}

std::int32_t MemoRecipe::raw(std::string_view bytes, Padding padding) {
  // Taken before the bytes are added, which would move the number on. Empty `bytes` add nothing,
  // so the next text gets the same number.
  const std::int32_t block = startBlock();
  body_ += bytes;
  if (padding == Padding::toBlock) padToBlock(body_);
  return block;
}

std::int32_t MemoRecipe::nextFreeBlock() const {
  // The 1 stands for block 0, which body_ does not hold: a body of 600 bytes fills blocks 1 and 2,
  // so the result is 3.
  return static_cast<std::int32_t>(1 + (body_.size() + memoBlockSize - 1) / memoBlockSize);
}

MemoRecipe& MemoRecipe::storeNextFreeBlock(std::int64_t number) {
  storedNextFree_ = number;
  return *this;
}

MemoRecipe& MemoRecipe::truncateAt(std::size_t length) {
  truncateAt_ = length;
  return *this;
}

MemoRecipe& MemoRecipe::patch(std::size_t offset, std::string_view bytes) {
  patches_.emplace_back(offset, Bytes(bytes));
  return *this;
}

Bytes MemoRecipe::bytes() const {
  Bytes file = littleEndian(storedNextFree_.value_or(nextFreeBlock()), 4);
  // Fills block 0, so that the body starts at offset 512, where block 1 belongs.
  file.resize(memoBlockSize, '\0');
  file += body_;
  applyPatches(file, patches_, truncateAt_);
  return file;
}

// --- TableRecipe ---

TableRecipe& TableRecipe::field(std::string_view name, char type, int width, int decimalCount) {
  if (name.size() > fieldNameSize) {
    throw std::invalid_argument("field name longer than 11 bytes: " + std::string(name));
  }
  // The descriptor holds the width in one byte; a larger one would no longer match the records
  // laid out with it.
  if (width < 0 || width > 255) throw std::invalid_argument("field width outside 0..255");
  Bytes descriptor(descriptorSize, '\0');
  descriptor.replace(0, name.size(), name);
  descriptor[typeOffset] = type;
  descriptor[widthOffset] = static_cast<char>(width);
  descriptor[decimalCountOffset] = static_cast<char>(decimalCount);
  fields_.push_back({std::move(descriptor), type, width});
  return *this;
}

// The reference points into fields_, so a later field() call may invalidate it.
Bytes& TableRecipe::descriptor(int number) {
  if (number < 1 || static_cast<std::size_t>(number) > fields_.size()) {
    throw std::out_of_range("no field number " + std::to_string(number));
  }
  return fields_[static_cast<std::size_t>(number - 1)].descriptor;
}

Bytes TableRecipe::layRecord(const std::vector<std::string>& values, char deletionFlag) const {
  if (values.size() > fields_.size()) {
    throw std::invalid_argument("record has more values than the table has fields");
  }
  Bytes record(1, deletionFlag);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    const std::string value = i < values.size() ? values[i] : std::string();
    const auto width = static_cast<std::size_t>(f.width);
    if (value.size() > width) {
      throw std::invalid_argument("value \"" + value + "\" wider than its field of " +
                                  std::to_string(width));
    }
    const Bytes padding(width - value.size(), ' ');
    // In a number field of width 8, "1234.50" gets one blank in front; in a character field the
    // blank would follow it.
    record += rightAligned(f.type) ? padding + value : value + padding;
  }
  return record;
}

TableRecipe& TableRecipe::record(const std::vector<std::string>& values, char deletionFlag) {
  records_.push_back(layRecord(values, deletionFlag));
  return *this;
}

TableRecipe& TableRecipe::rawRecord(std::string_view bytes) {
  records_.emplace_back(bytes);
  return *this;
}

std::string TableRecipe::memo(std::string_view text) { return std::to_string(memo_.text(text)); }

std::string TableRecipe::memoRaw(std::string_view bytes) {
  return std::to_string(memo_.raw(bytes));
}

TableRecipe& TableRecipe::omitMemoFile() {
  omitMemoFile_ = true;
  return *this;
}

TableRecipe& TableRecipe::lastUpdate(int year, int month, int day) {
  header_.year = year - 1900;
  header_.month = month;
  header_.day = day;
  return *this;
}

TableRecipe& TableRecipe::terminator(std::optional<char> byte) {
  terminator_ = byte;
  return *this;
}

TableRecipe& TableRecipe::afterHeader(std::string_view bytes) {
  afterHeader_ = bytes;
  return *this;
}

TableRecipe& TableRecipe::endOfFile(std::optional<char> byte) {
  endOfFile_ = byte;
  return *this;
}

TableRecipe& TableRecipe::trailing(std::string_view bytes) {
  trailing_ = bytes;
  return *this;
}

TableRecipe& TableRecipe::patch(std::size_t offset, std::string_view bytes) {
  patches_.emplace_back(offset, Bytes(bytes));
  return *this;
}

TableRecipe& TableRecipe::truncateAt(std::size_t length) {
  truncateAt_ = length;
  return *this;
}

bool TableRecipe::hasMemoField() const {
  for (const Field& f : fields_) {
    if (f.type == 'M') return true;
  }
  return false;
}

bool TableRecipe::hasMemoFile() const {
  return !omitMemoFile_ && (hasMemoField() || memo_.hasBlocks());
}

Bytes TableRecipe::tableBytes() const {
  Bytes descriptors;
  for (const Field& f : fields_) descriptors += f.descriptor;
  Bytes records;
  for (const Bytes& r : records_) records += r;

  // Counts the descriptors at their actual size: three unedited ones give 32 + 96 + 1 = 129, or
  // 128 without the terminator.
  const std::int64_t firstRecordOffset = static_cast<std::int64_t>(
      headerSize + descriptors.size() + (terminator_ ? 1 : 0) + afterHeader_.size());
  // Starts at 1 for the deletion flag: widths 20, 8 and 10 give 39. Raw records do not affect it.
  const std::int64_t recordLength =
      std::accumulate(fields_.begin(), fields_.end(), std::int64_t{1},
                      [](std::int64_t sum, const Field& f) { return sum + f.width; });
  // omitMemoFile() has no say here, so a table whose memo file is left out still carries 131.
  const int version = (hasMemoField() || memo_.hasBlocks()) ? versionWithMemo : versionPlain;

  Bytes file;
  file += littleEndian(header_.version.value_or(version), 1);
  file += littleEndian(header_.year.value_or(defaultYearByte), 1);
  file += littleEndian(header_.month.value_or(defaultMonth), 1);
  file += littleEndian(header_.day.value_or(defaultDay), 1);
  file += littleEndian(header_.recordCount.value_or(static_cast<std::int64_t>(records_.size())), 4);
  file += littleEndian(header_.headerLength.value_or(firstRecordOffset), 2);
  file += littleEndian(header_.recordLength.value_or(recordLength), 2);
  // The values above take 12 bytes; the rest of the header is zeros.
  file.resize(headerSize, '\0');
  file += descriptors;
  if (terminator_) file += *terminator_;
  file += afterHeader_;
  file += records;
  if (endOfFile_) file += *endOfFile_;
  file += trailing_;
  applyPatches(file, patches_, truncateAt_);
  return file;
}

std::filesystem::path TableRecipe::writeTo(const std::filesystem::path& directory,
                                           std::string_view baseName) const {
  const std::filesystem::path table = directory / (std::string(baseName) + ".DBF");
  writeBytes(table, tableBytes());
  // Without a memo file to write, a .DBT already in the directory under this name stays there.
  if (hasMemoFile()) writeBytes(directory / (std::string(baseName) + ".DBT"), memoBytes());
  return table;
}

}  // namespace kalmirox::support

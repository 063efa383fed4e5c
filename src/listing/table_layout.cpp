/*
 * Decodes the table file's raw bytes into headers and field descriptors, and holds the descriptors
 * in a bounds-checked table. The header length yields the field count, which sizes the table
 * before entries are read into it.
 */
#include "listing/table_layout.h"

#include <new>

#include "failure/failure.h"

namespace kalmirox::listing {
namespace {

std::uint16_t decodeU16(std::span<const std::uint8_t> b) {
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t decodeU32(std::span<const std::uint8_t> b) {
  // Each byte is widened before its shift; a byte of 128 or more shifted by 24 as a plain int
  // would reach the sign bit.
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

}  // namespace

TableHeader decodeTableHeader(std::span<const std::uint8_t, tableHeaderSize> bytes) {
  TableHeader header;
  header.version = bytes[0];
  header.year = bytes[1];
  header.month = bytes[2];
  header.day = bytes[3];
  header.recordCount = static_cast<std::int32_t>(decodeU32(bytes.subspan(4, 4)));
  // Lengths from 32768 up turn negative here, and the field count derived from them is then
  // refused by the field table.
  header.headerLength = static_cast<std::int16_t>(decodeU16(bytes.subspan(8, 2)));
  header.recordLength = static_cast<std::int16_t>(decodeU16(bytes.subspan(10, 2)));
  return header;
}

FieldDescriptor decodeFieldDescriptor(std::span<const std::uint8_t, fieldDescriptorSize> bytes) {
  // The name is not copied, so the bytes passed in must outlive the descriptor.
  return {bytes.first<fieldNameSize>(), bytes[11], bytes[16], bytes[17]};
}

FieldType fieldTypeOf(std::uint8_t typeByte) {
  switch (typeByte) {
    case 'C':
      return FieldType::character;
    case 'D':
      return FieldType::date;
    case 'N':
      return FieldType::numeric;
    case 'L':
      return FieldType::logical;
    case 'M':
      return FieldType::memo;
    default:
      return FieldType::other;
  }
}

std::string_view fieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::character:
      return "Character";
    case FieldType::date:
      return "Date";
    case FieldType::numeric:
      return "Numeric";
    case FieldType::logical:
      return "Logical";
    case FieldType::memo:
      return "Memo";
    case FieldType::other:
      break;
  }
  return {};
}

std::int16_t fieldCountFor(std::int16_t headerLength) {
  // The header itself takes one 32-byte unit, hence the minus 1; a remainder is dropped: 161 / 32
  // - 1 gives 4 fields.
  return static_cast<std::int16_t>(headerLength / fieldDescriptorSize - 1);
}

void FieldTable::create(std::int16_t count) {
  // Tested before the cast below, which would turn a negative count into a huge size.
  if (count < 1) failure::raiseFailure(failure::FailureCode::subscriptOutOfRange);
  try {
    // Replaces all earlier entries, so references obtained from entry() before this call no longer
    // hold.
    entries_.assign(static_cast<std::size_t>(count), DescriptorBytes{});
  } catch (const std::bad_alloc&) {
    failure::raiseFailure(failure::FailureCode::outOfMemory);
  }
}

DescriptorBytes& FieldTable::entry(int number) {
  if (number < 1 || number > count())
    failure::raiseFailure(failure::FailureCode::subscriptOutOfRange);
  return entries_[static_cast<std::size_t>(number - 1)];
}

}  // namespace kalmirox::listing

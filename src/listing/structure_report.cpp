/*
 * Writes the structure report and, while doing so, fills the field table that the record listing
 * decodes afterwards. The title, record count, date and heading come from the arguments; the field
 * lines come from the table file. That file must already be open and the field table created,
 * since its count decides how many lines follow.
 */
#include "listing/structure_report.h"

#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/steps.h"

namespace kalmirox::listing {

using console::beginTemplate;
using console::writeItem;
using failure::checkBreak;
using text::TextValue;

namespace {

constexpr std::string_view titleLabel = "Structure for database: ";
constexpr std::string_view recordCountTemplate = "\\           \\  ##########";
constexpr std::string_view recordCountLabel = "Number of data records  :";
constexpr std::string_view dateTemplate = "\\           \\    ##/##/##";
constexpr std::string_view dateLabel = "Date of last update     :";
constexpr std::string_view heading = "Field  Field Name     Type   Width  Dec";
constexpr std::string_view fieldLineTemplate = "#####  \\     \\   \\       \\     ###  ###";

}  // namespace

namespace {

void printFieldLine(FieldTable& fields, int number, TextValue& typeName);

}  // namespace

void printStructureReport(const TextValue& tableFileName, std::int32_t recordCount,
                          const LastUpdate& lastUpdate, FieldTable& fields) {
  checkBreak(step::writeTitle);
  writeItem(titleLabel, false);
  writeItem(tableFileName, true);

  checkBreak(step::writeRecordCountLine);
  beginTemplate(recordCountTemplate);
  writeItem(recordCountLabel, false);
  writeItem(recordCount, true);

  checkBreak(step::writeDateLine);
  beginTemplate(dateTemplate);
  writeItem(dateLabel, false);
  // Month goes first although the header stores the year first: header bytes 99, 12, 31 print as
  // 12/31/99.
  writeItem(lastUpdate.month, false);
  writeItem(lastUpdate.day, false);
  writeItem(lastUpdate.year, true);

  checkBreak(step::writeHeading);
  writeItem(heading, true);

  // Shared by all field lines: types N, X, C print Numeric, Numeric, Character. If the first type
  // is unknown, the name is still empty.
  TextValue typeName;  // lives for the report only
  for (int number = 1; number <= fields.count(); ++number) {
    checkBreak(step::nextFieldLine);
    printFieldLine(fields, number, typeName);
  }
}

namespace {

void printFieldLine(FieldTable& fields, int number, TextValue& typeName) {
  checkBreak(step::readDescriptor);
  // A reference, so the read below fills the table's own entry; a copy would leave the record
  // listing with zeroed descriptors.
  DescriptorBytes& entry = fields.entry(number);
  // File positions count from 1 and the header takes the first 32 bytes, so descriptor 1 is read
  // at position 33.
  files::readAtPosition(files::tableFileNumber, fieldDescriptorSize * number + 1, entry);
  FieldDescriptor field = decodeFieldDescriptor(entry);

  checkBreak(step::testTypeByte);
  // A type byte of no known type keeps the type name of the line before.
  if (const FieldType type = fieldTypeOf(field.type); type != FieldType::other) {
    text::assignText(typeName, fieldTypeName(type));
  }

  checkBreak(step::writeFieldLine);
  beginTemplate(fieldLineTemplate);
  writeItem(static_cast<std::int16_t>(number), false);
  writeItem(text::textFromMemory(field.name), false);
  writeItem(typeName, false);
  writeItem(static_cast<std::int16_t>(field.width), false);
  writeItem(static_cast<std::int16_t>(field.decimalCount), true);
}

}  // namespace
}  // namespace kalmirox::listing

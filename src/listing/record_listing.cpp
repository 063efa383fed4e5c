// The record listing: every record not marked as deleted, one output line per
// printed field value, in field order, with nothing between records.
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/steps.h"
#include "listing/table_listing.h"

namespace kalmirox::listing {

using console::writeItem;
using run::checkBreak;
using text::TextValue;

void TableListing::listRecords() {
  checkBreak(step::setFirstRecordPosition);
  files::setPosition(files::tableFileNumber, run::addInt16(header_.headerLength, 1));

  checkBreak(step::takeRecordCount);
  std::int16_t recordCount = run::toInt16(header_.recordCount);

  // The field table is only read from now on: each entry is decoded once.
  listedFields_.clear();
  for (int number = 1; number <= fields_.count(); ++number) {
    FieldDescriptor field = decodeFieldDescriptor(fields_.entry(number));
    listedFields_.push_back({field, knownFieldType(field.type)});
  }
  if (direct_) {
    std::vector<FieldDescriptor> descriptors;
    for (const ListedField& listed : listedFields_) descriptors.push_back(listed.field);
    plan_ = ListingPlan::make(descriptors, header_.recordLength);
  }

  // The counter stops when it reaches the count, so that a table of exactly 32767
  // records ends after its last one instead of overflowing the 16-bit counter.
  for (std::int16_t counter = 1; counter <= recordCount;) {
    listRecord();
    if (counter == recordCount) break;
    checkBreak(step::nextRecord);
    counter = run::addInt16(counter, 1);
  }
}

void TableListing::listRecord() {
  checkBreak(step::makeRecordText);
  if (plan_ && listRecordDirectly()) return;
  // The new text is made while the previous record's text still exists.
  text::assignRepeatByte(recordText_, header_.recordLength, " ");
  checkBreak(step::readRecord);
  files::readSequential(files::tableFileNumber, recordText_);

  checkBreak(step::startFields);
  std::int16_t fieldPosition = 2;
  checkBreak(step::testDeleted);
  // The record text does not change while its fields print, so the flag is tested once.
  if (!recordText_.empty() && recordText_.view().front() == deletedFlag) return;
  listFields(0, listedFields_.size(), fieldPosition);
}

void TableListing::listFields(std::size_t first, std::size_t end, std::int16_t fieldPosition) {
  for (std::size_t j = first; j < end; ++j) {
    const ListedField& listed = listedFields_[j];
    checkBreak(step::cutFieldText);
    text::assignMiddleBytes(fieldText_, recordText_, fieldPosition, listed.field.width);
    checkBreak(step::printField);
    printFieldValue(fieldText_, listed);
    checkBreak(step::advanceFieldPosition);
    fieldPosition = run::addInt16(fieldPosition, listed.field.width);
  }
}

// One item per known field type, with the line end; a field of any other type
// prints nothing.
void TableListing::printFieldValue(const TextValue& fieldText, const ListedField& listed) {
  if (!listed.type) return;
  switch (*listed.type) {
    case FieldType::date: {
      checkBreak(step::printDate);
      // Month / day / year, from the stored year (4), month (2) and day (2).
      const text::TextPiece monthDayYear[] = {text::middlePiece(fieldText, 5, 2), "/",
                                              text::middlePiece(fieldText, 7, 2), "/",
                                              text::middlePiece(fieldText, 3, 2)};
      writeItem(text::concatPieces(monthDayYear), true);
      return;
    }
    case FieldType::character:
      checkBreak(step::printCharacter);
      writeItem(fieldText, true);
      return;
    case FieldType::numeric:
      printNumericField(fieldText, listed.field);
      return;
    case FieldType::logical: {
      checkBreak(step::printLogical);
      bool isTrue = text::textEquals(fieldText, "T") || text::textEquals(fieldText, "Y");
      writeItem(static_cast<std::int16_t>(isTrue ? -1 : 0), true);
      return;
    }
    case FieldType::memo:
      checkBreak(step::printMemo);
      memo_.print(fieldText);
      return;
  }
}

// The value is the field text's number, divided by the power of ten its decimal
// count names when that count, as a one-byte text, is not a blank. Once the
// divisor is known, a field text of the plain form is printed by the text module's
// shortcut, at the same check points and with the same bytes; the first field of
// each decimal count takes the general way, which works the divisor out at its own
// step (so that a "%" fails there, after the field text was read).
void TableListing::printNumericField(const TextValue& fieldText, const FieldDescriptor& field) {
  static constexpr std::optional<DecimalDivisor> noDivision = DecimalDivisor{};
  checkBreak(step::readNumericValue);
  const bool divides = field.decimalCount != ' ';
  if (const auto& known = divides ? decimalDivisors_[field.decimalCount] : noDivision) {
    if (std::optional<text::NumberText> shown =
            text::fieldNumberText(fieldText.view(), known->power)) {
      if (divides) checkBreak(step::readDecimalCount);
      checkBreak(step::printNumeric);
      writeItem(*shown, true);
      return;
    }
  }
  double value = text::readNumber(fieldText);
  if (divides) {
    checkBreak(step::readDecimalCount);
    value /= text::powerOfTen(decimalDivisor(field.decimalCount).power);
  }
  checkBreak(step::printNumeric);
  writeItem(value, true);
}

// The power of ten a decimal count's one-byte text names. It depends on the byte
// alone, so each byte's divisor is worked out once, when a field first needs it
// (its failure, for "%", comes at that moment as it would at any other).
const TableListing::DecimalDivisor& TableListing::decimalDivisor(std::uint8_t decimalCount) {
  std::optional<DecimalDivisor>& known = decimalDivisors_[decimalCount];
  if (!known) {
    const char byte = static_cast<char>(decimalCount);
    // A one-byte text reads as one digit at most: a digit's value, or 0 for no number.
    known = DecimalDivisor{static_cast<std::int8_t>(text::readNumber(std::string_view(&byte, 1)))};
  }
  return *known;
}

}  // namespace kalmirox::listing

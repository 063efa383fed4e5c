#include "listing/record_listing.h"

#include "failure/failure.h"
#include "files/files.h"
#include "listing/steps.h"

namespace kalmirox::listing {

using failure::checkBreak;

void RecordListing::listRecords(const TableHeader& header, FieldTable& fields) {
  checkBreak(step::setFirstRecordPosition);
  files::setPosition(files::tableFileNumber, failure::addInt16(header.headerLength, 1));

  checkBreak(step::takeRecordCount);
  const std::int16_t recordCount = failure::toInt16(header.recordCount);

  // The field table is only read from now on: each entry is decoded once.
  fields_.clear();
  for (int number = 1; number <= fields.count(); ++number) {
    fields_.push_back(listedField(decodeFieldDescriptor(fields.entry(number))));
  }
  if (tool_) direct_ = DirectListing::plan(fields_, header.recordLength);

  // The counter stops when it reaches the count, so that a table of exactly 32767
  // records ends after its last one instead of overflowing the 16-bit counter.
  for (std::int16_t counter = 1; counter <= recordCount;) {
    listRecord(header.recordLength);
    if (counter == recordCount) break;
    checkBreak(step::nextRecord);
    counter = failure::addInt16(counter, 1);
  }
}

void RecordListing::listRecord(std::int16_t recordLength) {
  checkBreak(step::makeRecordText);
  if (direct_ && direct_->listRecord(*this)) return;
  // The new text is made while the previous record's text still exists.
  text::assignRepeatByte(texts_.record, recordLength, " ");
  checkBreak(step::readRecord);
  files::readSequential(files::tableFileNumber, texts_.record);

  checkBreak(step::startFields);
  const std::int16_t fieldPosition = 2;
  checkBreak(step::testDeleted);
  // The record text does not change while its fields print, so the flag is tested once.
  if (!texts_.record.empty() && texts_.record.view().front() == deletedFlag) return;
  listFields(0, fields_.size(), fieldPosition);
}

void RecordListing::listFields(std::size_t first, std::size_t end, std::int16_t fieldPosition) {
  const StepByStep how{memo_, tool_};
  for (std::size_t j = first; j < end; ++j) {
    const ListedField& field = fields_[j];
    checkBreak(step::cutFieldText);
    text::assignMiddleBytes(texts_.field, texts_.record, fieldPosition, field.width);
    checkBreak(step::printField);
    printFieldValue(texts_.field, field, how);
    checkBreak(step::advanceFieldPosition);
    fieldPosition = failure::addInt16(fieldPosition, field.width);
  }
}

}  // namespace kalmirox::listing

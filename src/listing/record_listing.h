// The record listing: every record not marked as deleted, one output line per
// printed field value, in field order, with nothing between records. Each record
// goes the direct road where it applies (direct_listing.h), else step by step; the
// fields print by their type's printer (field_printers.h) on either road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "listing/direct_listing.h"
#include "listing/field_printers.h"
#include "listing/memo_printer.h"
#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

// The texts the step-by-step listing keeps from record to record: the record
// text, made anew for each record beside the one before, and the field text, cut
// anew for each field. Both live for the whole run.
struct RecordTexts {
  text::TextValue record;
  text::TextValue field;
};

class RecordListing {
 public:
  // With `tool`, the direct road and the shortcuts where they apply; without, the
  // reference: every record, field and memo text step by step, every number read
  // the general way.
  explicit RecordListing(bool tool) : memo_(tool), tool_(tool) {}

  // Lists the records of the table file (file number 1, the memo file file number
  // 2), whose header and field table the structure report has read.
  void listRecords(const TableHeader& header, FieldTable& fields);

  // For the direct road, which hands what it does not take to the step-by-step one.
  RecordTexts& texts() { return texts_; }
  // Fields [first, end) of the record text, step by step from `fieldPosition`.
  void listFields(std::size_t first, std::size_t end, std::int16_t fieldPosition);

 private:
  void listRecord(std::int16_t recordLength);

  std::vector<ListedField> fields_;  // entries 1 to field count, decoded
  RecordTexts texts_;
  MemoPrinter memo_;  // the memo buffer and the memo listing's texts
  bool tool_;
  std::optional<DirectListing> direct_;  // on the tool's road, for a table that has a plan
};

}  // namespace kalmirox::listing

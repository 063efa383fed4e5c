// The listing's run: its state (names, header, field table, the text variables,
// the record listing's texts and printers) lives here for the whole run, and each
// step of the listing is one of its member functions, in the order the run takes
// them.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/record_listing.h"
#include "listing/structure_report.h"
#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

class TableListing {
 public:
  // With `tool`, records and memo texts take the direct road and numbers the
  // shortcuts where they apply; without, the reference road: every one step by step.
  explicit TableListing(bool tool) : records_(tool) {}

  // The whole run; returns at a normal end.
  void run(std::string_view commandLine);

 private:
  // Program flow.
  bool obtainName(std::string_view commandLine);  // false: an empty typed name
  bool openAndTest();                             // false: no dBASE III table
  void prepareFields();       // the date numbers, the field count, the field table
  void noteMissingRecords();  // a table file shorter than its records

  text::TextValue name_;
  text::TextValue tableFileName_;
  text::TextValue memoFileName_;
  TableHeader header_;
  LastUpdate lastUpdate_;  // the date numbers
  FieldTable fields_;      // its count is the field count
  RecordListing records_;
};

}  // namespace kalmirox::listing

// The structure report: the table file name, the record count, the date of the
// last update, a heading, and one line per field, each field descriptor read from
// the table file (file number 1) into the field table just before its line is
// printed.
#pragma once

#include <cstdint>

#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

// The date numbers of the last update, as the header stores them.
struct LastUpdate {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
};

// Prints the report of the table file `tableFileName`, whose header counts
// `recordCount` records, and fills the entries 1 to count of `fields`.
void printStructureReport(const text::TextValue& tableFileName, std::int32_t recordCount,
                          const LastUpdate& lastUpdate, FieldTable& fields);

}  // namespace kalmirox::listing

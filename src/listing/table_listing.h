// The listing's run: its state (names, header, field table, the text variables,
// the memo text's buffer and texts) lives here for the whole run, and each step of the listing is
// one of its member functions, in the order the run takes them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "listing/direct_listing.h"
#include "listing/memo_text.h"
#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

class TableListing {
 public:
  // With `direct`, records and memo texts take the direct road where it applies
  // (listing/direct_listing.h); without, every one goes step by step.
  explicit TableListing(bool direct) : direct_(direct) { memo_.useDirectRoad(direct); }

  // The whole run; returns at a normal end.
  void run(std::string_view commandLine);

 private:
  // Program flow.
  bool obtainName(std::string_view commandLine);  // false: an empty typed name
  bool openAndTest();                             // false: no dBASE III table
  void prepareFields();       // the date numbers, the field count, the field table
  void noteMissingRecords();  // a table file shorter than its records

  // Structure report.
  void printStructureReport();
  void printFieldLine(int number, text::TextValue& typeName);

  // Record listing.
  void listRecords();
  void listRecord();
  // Fields [first, end) of the record text, step by step from `fieldPosition`.
  void listFields(std::size_t first, std::size_t end, std::int16_t fieldPosition);
  // The direct road (direct_listing.cpp): false, and nothing done, when it does not
  // take the record; the check point at the record's start has been passed.
  bool listRecordDirectly();
  void listRunDirectly(const ListingPlan::Run& run, std::span<const std::uint8_t> record);
  // A field as the record listing uses it: its descriptor and its known type.
  struct ListedField {
    FieldDescriptor field;
    std::optional<FieldType> type;
  };
  void printFieldValue(const text::TextValue& fieldText, const ListedField& listed);
  void printNumericField(const text::TextValue& fieldText, const FieldDescriptor& field);
  // What a decimal count's one-byte text divides by: 10^power, power from 0 to 9,
  // which text::fieldNumberText takes too. A byte (two with its optional) apiece,
  // so the table of them costs a run's start no clearing to speak of.
  struct DecimalDivisor {
    std::int8_t power = 0;
  };
  const DecimalDivisor& decimalDivisor(std::uint8_t decimalCount);

  text::TextValue name_;
  text::TextValue tableFileName_;
  text::TextValue memoFileName_;
  TableHeader header_;
  std::int16_t year_ = 0;
  std::int16_t month_ = 0;
  std::int16_t day_ = 0;
  FieldTable fields_;                      // its count is the field count
  std::vector<ListedField> listedFields_;  // entries 1 to field count, decoded
  text::TextValue recordText_;
  text::TextValue fieldText_;
  MemoText memo_;  // the memo buffer and the memo listing's texts
  bool direct_;
  std::optional<ListingPlan> plan_;  // on the direct road, for a table that has one
  std::array<std::optional<DecimalDivisor>, 256> decimalDivisors_{};  // by decimal count byte
};

}  // namespace kalmirox::listing

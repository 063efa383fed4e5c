// The direct listing: records listed straight from the bytes that the table file
// lends (files::borrowSequential) into the stream's buffer (console.h, the direct
// road), without the texts that the step-by-step listing (record_listing.h) makes
// of them; each field by its printer's put (field_printers.h). The step-by-step
// listing stays the reference: the direct one takes a record, or a run of its
// fields, only where all that the step-by-step listing would do is shown to come
// to the same bytes, the same room and the same failures, and hands everything
// else to it. (Memo texts have a direct road of their own: memo_printer.h.)
//
// What the direct listing leaves out, and why that changes nothing:
// 1. The texts. The step-by-step listing makes the record text, a field text for
//    every field, and whatever its printers' steps make (their heldRoom); their
//    bytes are bytes of the record, which the direct listing reads where they lie.
//    Their room is what remains of them: the store's free room decides where
//    failure 14 comes. The room of each of these texts depends only on the field
//    table and the record length, so the plan works out once per table, for each
//    run of fields up to a memo field, the most room its steps ever hold beside
//    what exists when it begins. When the free room covers that, no step of the run
//    can fail for room, and after it the store holds the room the step-by-step
//    listing leaves: the record text's, of the record length, and that of the field
//    text of the run's last field. The bytes of those two texts are dead: the
//    step-by-step listing cuts each field's text before it reads it and reads a
//    record text it has just filled. When the room does not fit, the rest of the
//    record is listed step by step from the record text, which then gets the
//    record's bytes.
// 2. The output. On the stream route at a line start (console::streamAtLineStart),
//    a field's item with its line end is its stream form and 13 10, and the next
//    item starts at a line start again, so a record's items are written as lines.
//    Lines are kept (committed) before every call that can fail, so that a failure
//    finds in the stream exactly the items written before it. The screen route is
//    always listed step by step.
// 3. The check points. A record taken directly serves a break, a pause or the
//    printer echo at its start (makeRecordText) and right after its read
//    (startFields), where a key pressed while the read waited is served before the
//    record prints; the user's key may come there as well as at any other step.
//    Each step that can fail inside it is noted before it (failure::noteStep), so a
//    failure names that step's address as it would: the record's read (its I/O
//    failures), a numeric field text that is read the general way (failures 13 and
//    6). A memo field is printed as the step-by-step listing prints it, at its own
//    check points.
// 4. What the field table alone decides. A table where the field position passes
//    32767 (failure 6 after some field of the first record), whose numeric fields
//    have a decimal count of no plain power (NumericPrinter::plainPower: a "%"
//    fails), whose record length is below 1, or whose records' lines need more
//    than console::streamLinesLimit bytes has no plan: it is listed step by step.
//
// The index of the whole argument that the roads agree is in listing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "listing/field_printers.h"

namespace kalmirox::listing {

class RecordListing;
struct RecordTexts;

class DirectListing {
 public:
  struct Field {
    std::uint16_t offset = 0;   // of its first byte in the record (its field position - 1)
    std::uint16_t length = 0;   // of its field text: the width, cut at the record's end
    std::int16_t position = 0;  // its field position, for the step-by-step listing
    ListedField listed;
  };

  // A run of fields without memo field, and the memo field that ends it, if one does.
  struct Run {
    std::size_t first = 0;  // index of its first field
    std::size_t end = 0;    // index past its last field; the memo field, if any
    bool endsInMemo = false;
    int lastRoom = 0;  // of the field text of its last field (0 for an empty run)
    // The most room held beside what exists at its start, less the room of the
    // field text then: field texts side by side, a printer's steps beside its own.
    int heldRoom = 0;
    int aloneRoom = 0;          // the most room held beside all that exists at its start
    std::size_t lineBytes = 0;  // the most bytes its lines take in the stream
  };

  // The plan for records of `recordLength` bytes whose fields are `fields` (entries
  // 1 to field count), or nothing for a table the direct listing leaves to the
  // step-by-step one (the top of this header, 4).
  static std::optional<DirectListing> plan(std::span<const ListedField> fields,
                                           std::int16_t recordLength);

  // Lists the next record of the table file directly, handing to `records` what
  // it does not take; false, and nothing done, when it takes none of the record.
  // The check point at the record's start has been passed.
  bool listRecord(RecordListing& records) const;

 private:
  // Whether no step of `run` can fail for room: `free` the store's free room at its
  // start, `fieldTextRoom` the room of the field text then.
  static bool fits(const Run& run, int free, int fieldTextRoom) {
    return run.aloneRoom <= free && run.heldRoom - fieldTextRoom <= free;
  }
  void listRun(const Run& run, std::span<const std::uint8_t> record, RecordTexts& texts) const;

  std::int16_t recordLength_ = 0;
  std::vector<Field> fields_;
  std::vector<Run> runs_;
};

}  // namespace kalmirox::listing

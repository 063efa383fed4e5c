// The direct listing: records and memo texts listed straight from the bytes that
// the table and memo files lend (files::borrowSequential, files::borrowAtPosition)
// into the stream's buffer (console.h, the direct road), without the texts that the
// step-by-step listing (record_listing.cpp, memo_text.cpp) makes of them. That
// listing stays the reference: the direct one takes a record or a memo text only
// where all that the step-by-step listing would do is shown to come to the same
// bytes, the same room and the same failures, and hands everything else to it.
//
// What the direct listing leaves out, and why that changes nothing:
// 1. The texts. The step-by-step listing makes the record text, a field text for
//    every field and, for a date, a chain of intermediates; their bytes are bytes
//    of the record, which the direct listing reads where they lie. Their room is what
//    remains of them: the store's free room decides where failure 14 comes. The room
//    of each of these texts depends only on the field table and the record length,
//    so ListingPlan works out once per table, for each run of fields up to a memo
//    field, the most room its steps ever hold beside what exists when it begins.
//    When the free room covers that, no step of the run can fail for room, and
//    after it the store holds the room the step-by-step listing leaves: the record
//    text's, of the record length, and that of the field text of the run's last
//    field. The bytes of those two texts are dead: the step-by-step listing cuts each
//    field's text before it reads it and reads a record text it has just filled.
//    When the room does not fit, the rest of the record is listed step by step from
//    the record text, which then gets the record's bytes.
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
//    Each step that can fail inside it is noted before it (run::noteStep), so a
//    failure names that step's address as it would: the record's read (its I/O
//    failures), a numeric field text that is read the general way (failures 13 and
//    6). A memo field's text is made and printed as the step-by-step listing does
//    it, at its own check points.
// 4. What the field table alone decides. A table where the field position passes
//    32767 (failure 6 after some field of the first record), whose numeric fields
//    have a decimal count other than a blank, a digit or a byte value 0 to 15 (a "%"
//    fails), whose record length is below 1, or whose records' lines need more than
//    console::streamLinesLimit bytes has no plan: it is listed step by step.
// 5. Memo texts (MemoText::printDirectly). Each block is read where the memo file
//    lends it, and its bytes up to the end mark are written once, converted and in
//    the stream's form (streamMemoPiece), into the stream; the texts of the
//    gathering end with the room the step-by-step gathering leaves them (the
//    converted memo or gathered text's, the last block text's), their bytes dead
//    (memo_text.h). It is taken when the free room covers the most that a gathering
//    can hold (memoRoomBound, memo_text.h), so that no step of it can fail for room. It serves the
//    special keys at its start and notes its other steps (a pause shows and empties the stream,
//    under lines not yet kept), so each failure names its own step; a memo text that fails writes
//    nothing, since its lines are kept only once it is whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

class ListingPlan {
 public:
  // How a field prints: by its known type, or nothing for any other type byte.
  enum class Print : std::uint8_t { nothing, character, date, numeric, logical, memo };

  struct Field {
    std::uint16_t offset = 0;  // of its first byte in the record (its field position - 1)
    std::uint16_t length = 0;  // of its field text: the width, cut at the record's end
    Print print = Print::nothing;
    bool divides = false;           // numeric: the decimal count is not a blank
    std::uint8_t decimalPower = 0;  // numeric: the divisor is 10^decimalPower
    std::int16_t position = 0;      // its field position, for the step-by-step listing
  };

  // A run of fields without memo field, and the memo field that ends it, if one does.
  struct Run {
    std::size_t first = 0;  // index of its first field
    std::size_t end = 0;    // index past its last field; the memo field, if any
    bool endsInMemo = false;
    int lastRoom = 0;  // of the field text of its last field (0 for an empty run)
    // The most room held beside what exists at its start, less the room of the
    // field text then: field texts side by side, a date's chain, the last one's.
    int heldRoom = 0;
    int aloneRoom = 0;          // the most room held beside all that exists at its start
    std::size_t lineBytes = 0;  // the most bytes its lines take in the stream
  };

  // The plan for records of `recordLength` bytes whose fields are `fields` (entries
  // 1 to field count), or nothing for a table the direct listing leaves to the
  // step-by-step one (the top of this header, 4).
  static std::optional<ListingPlan> make(std::span<const FieldDescriptor> fields,
                                         std::int16_t recordLength);

  const std::vector<Field>& fields() const { return fields_; }
  // The line a logical field prints, its number text (-1 when true, 0 when not), a
  // blank and 13 10, in a word's room so that one move writes it.
  struct Line {
    std::array<char, 8> bytes{};
    std::uint8_t size = 0;
  };
  const Line& logicalLine(bool isTrue) const { return logicalLines_[isTrue]; }
  const std::vector<Run>& runs() const { return runs_; }
  std::int16_t recordLength() const { return recordLength_; }

  // Whether no step of `run` can fail for room: `free` the store's free room at its
  // start, `fieldTextRoom` the room of the field text then.
  static bool fits(const Run& run, int free, int fieldTextRoom) {
    return run.aloneRoom <= free && run.heldRoom - fieldTextRoom <= free;
  }

 private:
  std::int16_t recordLength_ = 0;
  std::vector<Field> fields_;
  std::vector<Run> runs_;
  std::array<Line, 2> logicalLines_{};
};

// The bytes a field prints, for the direct listing of `field` in `record` (the
// record's bytes): its field text.
inline std::string_view fieldBytes(std::span<const std::uint8_t> record,
                                   const ListingPlan::Field& field) {
  return {reinterpret_cast<const char*>(record.data()) + field.offset, field.length};
}

}  // namespace kalmirox::listing

// The direct listing: the plan of a table, and its records straight from the table
// file's bytes into the stream.
#include "listing/direct_listing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/record_listing.h"
#include "listing/steps.h"

namespace kalmirox::listing {

using failure::checkBreak;
using failure::noteStep;

namespace {

// The longest field position: a 16-bit value.
constexpr int maxFieldPosition = 32767;

// What the plan needs of a field's printer.
struct PrinterNeeds {
  bool endsRun = false;
  int heldRoom = 0;           // beside its field text
  std::size_t lineBytes = 0;  // its line in the stream, the line end included
};

PrinterNeeds needsOf(const DirectListing::Field& field) {
  return visitPrinter(field.listed.type, [&field](auto printer) {
    using Printer = decltype(printer);
    if constexpr (endsRun<Printer>()) {
      return PrinterNeeds{true};
    } else {
      return PrinterNeeds{false, Printer::heldRoom, Printer::lineBytes(field.length)};
    }
  });
}

// The runs of fields up to each memo field, with their rooms (direct_listing.h, 1).
std::vector<DirectListing::Run> runsOf(const std::vector<DirectListing::Field>& fields,
                                       int recordRoom) {
  std::vector<DirectListing::Run> runs;
  DirectListing::Run run;
  int previousRoom = 0;
  auto close = [&](std::size_t end, bool endsInMemo) {
    run.end = end;
    run.endsInMemo = endsInMemo;
    if (end > run.first) run.lastRoom = previousRoom;
    run.aloneRoom = std::max({run.aloneRoom, run.lastRoom, runs.empty() ? recordRoom : 0});
    runs.push_back(run);
    run = DirectListing::Run{};
    run.first = end + 1;
  };
  for (std::size_t j = 0; j < fields.size(); ++j) {
    const PrinterNeeds needs = needsOf(fields[j]);
    if (needs.endsRun) {
      close(j, true);
      continue;
    }
    // Its field text is made beside the one before; its printer's steps hold their
    // room beside its own.
    const int room = text::roomFor(fields[j].length);
    if (j == run.first) {
      run.aloneRoom = room;  // made beside the field text before the run
    } else {
      run.heldRoom = std::max(run.heldRoom, previousRoom + room);
    }
    if (needs.heldRoom > 0) run.heldRoom = std::max(run.heldRoom, room + needs.heldRoom);
    run.lineBytes += needs.lineBytes;
    previousRoom = room;
  }
  if (runs.empty() || run.first < fields.size()) close(fields.size(), false);
  return runs;
}

// The bytes of `field` in `record` (the record's bytes): its field text.
std::string_view fieldBytes(std::span<const std::uint8_t> record,
                            const DirectListing::Field& field) {
  return {reinterpret_cast<const char*>(record.data()) + field.offset, field.length};
}

}  // namespace

std::optional<DirectListing> DirectListing::plan(std::span<const ListedField> fields,
                                                 std::int16_t recordLength) {
  if (recordLength < 1) return std::nullopt;
  DirectListing plan;
  plan.recordLength_ = recordLength;
  int position = 2;
  for (const ListedField& listed : fields) {
    if (listed.type == FieldType::numeric && listed.plainPower < 0) return std::nullopt;
    Field field;
    field.position = static_cast<std::int16_t>(position);
    field.offset = static_cast<std::uint16_t>(position - 1);
    field.length =
        position > recordLength
            ? 0
            : static_cast<std::uint16_t>(std::min(int{listed.width}, recordLength - position + 1));
    field.listed = listed;
    plan.fields_.push_back(field);
    position += listed.width;
    if (position > maxFieldPosition) return std::nullopt;
  }
  plan.runs_ = runsOf(plan.fields_, text::roomFor(recordLength));
  for (const Run& run : plan.runs_) {
    if (run.lineBytes > console::streamLinesLimit) return std::nullopt;
  }
  return plan;
}

bool DirectListing::listRecord(RecordListing& records) const {
  RecordTexts& texts = records.texts();
  // The record text of the record before stands for this record's: of the same
  // length, it has the room the new one takes, made beside it when that fits.
  if (texts.record.length() != recordLength_ || !console::streamAtLineStart() ||
      text::roomFor(recordLength_) > text::theStore().free()) {
    return false;
  }
  noteStep(step::readRecord);
  const std::span<const std::uint8_t> record =
      files::borrowSequential(files::tableFileNumber, texts.record.writableBytes());
  // A key pressed while the read waited (a FIFO, a device) is served before the
  // record prints, as the step-by-step listing serves it.
  checkBreak(step::startFields);
  if (record.front() == deletedFlag) return true;

  // The step-by-step listing reads the record text: it gets the record's bytes,
  // unless the read put them there already.
  auto fillRecordText = [&texts, record] {
    std::span<std::uint8_t> bytes = texts.record.writableBytes();
    if (bytes.data() != record.data()) std::memcpy(bytes.data(), record.data(), bytes.size());
  };
  for (const Run& run : runs_) {
    if (!console::streamAtLineStart() ||
        !fits(run, text::theStore().free(), text::roomFor(texts.field.length()))) {
      fillRecordText();
      if (run.first < fields_.size()) {
        records.listFields(run.first, fields_.size(), fields_[run.first].position);
      }
      return true;
    }
    listRun(run, record, texts);
    if (run.endsInMemo) {
      fillRecordText();
      records.listFields(run.end, run.end + 1, fields_[run.end].position);
    }
  }
  return true;
}

// The fields of `run`, as lines into the stream; then the field text is the run's
// last field's, as the step-by-step listing leaves it.
void DirectListing::listRun(const Run& run, std::span<const std::uint8_t> record,
                            RecordTexts& texts) const {
  if (run.end == run.first) return;
  // The fields as local pointers: the bytes written at `out` may alias the vector,
  // which would be read again after every store.
  const Field* const runFirst = fields_.data() + run.first;
  const Field* const runEnd = fields_.data() + run.end;
  const std::size_t reserve = run.lineBytes;
  char* out = console::reserveStreamLines(reserve);
  for (const Field* at = runFirst; at != runEnd; ++at) {
    const std::string_view bytes = fieldBytes(record, *at);
    visitPrinter(at->listed.type, [&](auto printer) {
      if constexpr (!endsRun<decltype(printer)>()) {
        out = printer.put(bytes, at->listed, out, reserve);
      }
    });
  }
  console::commitStreamLines(out);
  // The field text's bytes are dead: each field's text is cut before it is read.
  // Its room is that of the run's last field's text; of the same length, it has that
  // room already (the run's room fits, so the resize could not fail).
  const std::uint16_t lastLength = runEnd[-1].length;
  if (texts.field.length() != lastLength) texts.field.resize(lastLength);
}

}  // namespace kalmirox::listing

// The direct listing: the plan of a table, its records straight from the table
// file's bytes into the stream, and memo texts straight from the memo file's.
#include "listing/direct_listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/line_breaks.h"
#include "listing/memo_text.h"
#include "listing/steps.h"
#include "listing/table_listing.h"

namespace kalmirox::listing {

using run::checkBreak;
using run::noteStep;

namespace {

// The longest field position: a 16-bit value.
constexpr int maxFieldPosition = 32767;
// The most room a date's chain (record_listing.cpp: its three parts of at most 2
// bytes and two "/", joined from the left) holds beside its field text: the result
// before the last part (6 bytes), the part (2) and the result (8) at once.
constexpr int dateChainRoom = text::roomFor(6) + text::roomFor(2) + text::roomFor(8);
// The most bytes a field's line takes in the stream beside its text's own.
constexpr std::size_t numberLineBytes = sizeof(text::NumberText::bytes) + 3;
constexpr std::size_t dateLineBytes = 2 * 8 + 2;

// The divisor a numeric field's decimal count names, as 10^power; nothing for a
// count the plan does not take. A digit names its power; the byte values 0 to 15,
// which dBASE III stores, read as no number and divide by 1.
std::optional<std::uint8_t> decimalPowerOf(std::uint8_t decimalCount) {
  if (decimalCount >= '0' && decimalCount <= '9') {
    return static_cast<std::uint8_t>(decimalCount - '0');
  }
  if (decimalCount <= 15 || decimalCount == ' ') return 0;
  return std::nullopt;
}

ListingPlan::Print printOf(std::uint8_t typeByte) {
  using Print = ListingPlan::Print;
  const std::optional<FieldType> type = knownFieldType(typeByte);
  if (!type) return Print::nothing;
  switch (*type) {
    case FieldType::character:
      return Print::character;
    case FieldType::date:
      return Print::date;
    case FieldType::numeric:
      return Print::numeric;
    case FieldType::logical:
      return Print::logical;
    case FieldType::memo:
      return Print::memo;
  }
  return Print::nothing;
}

// The bytes a field's line takes in the stream, its line end included.
std::size_t lineBytesOf(const ListingPlan::Field& field) {
  using Print = ListingPlan::Print;
  switch (field.print) {
    case Print::character:
      return 2 * std::size_t{field.length} + 2;
    case Print::date:
      return dateLineBytes;
    case Print::numeric:
    case Print::logical:
      return numberLineBytes;
    case Print::nothing:
    case Print::memo:
      return 0;
  }
  return 0;
}

// A whole date's item, "mm/dd/yy", from the stored year (4), month (2) and day (2)
// of `f`: eight bytes written at `out`.
void putWholeMonthDayYear(const char* f, char* out) {
  out[0] = f[4];
  out[1] = f[5];
  out[2] = '/';
  out[3] = f[6];
  out[4] = f[7];
  out[5] = '/';
  out[6] = f[2];
  out[7] = f[3];
}

// A date field's item: month / day / year, as the parts the field text has of bytes
// 5 and 6, 7 and 8, 3 and 4.
class MonthDayYear {
 public:
  explicit MonthDayYear(std::string_view field) {
    if (field.size() >= 8) {
      putWholeMonthDayYear(field.data(), bytes_.data());
      size_ = 8;
      return;
    }
    auto part = [field](std::size_t position) {
      return position > field.size() ? std::string_view() : field.substr(position - 1, 2);
    };
    for (std::string_view piece :
         {part(5), std::string_view("/"), part(7), std::string_view("/"), part(3)}) {
      for (char byte : piece) bytes_[size_++] = byte;
    }
  }
  operator std::string_view() const { return {bytes_.data(), size_}; }  // NOLINT: a text

 private:
  std::array<char, 8> bytes_{};
  std::size_t size_ = 0;
};

// A date field's line, written at `out` (room for dateLineBytes). A whole date's
// eight bytes are put in their places and kept when none acts on the stream:
// measured on bench/'s plain table, 20 instructions fewer a date than through
// MonthDayYear and putTextLine, which take any other date.
char* putDateLine(std::string_view field, char* out) {
  if (field.size() >= 8) {
    putWholeMonthDayYear(field.data(), out);
    if (char* end = console::endEightByteLine(out)) return end;
  }
  return console::putTextLine(MonthDayYear(field), out);
}

// The runs of fields up to each memo field, with their rooms (direct_listing.h, 1).
std::vector<ListingPlan::Run> runsOf(const std::vector<ListingPlan::Field>& fields,
                                     int recordRoom) {
  std::vector<ListingPlan::Run> runs;
  ListingPlan::Run run;
  int previousRoom = 0;
  auto close = [&](std::size_t end, bool endsInMemo) {
    run.end = end;
    run.endsInMemo = endsInMemo;
    if (end > run.first) run.lastRoom = previousRoom;
    run.aloneRoom = std::max({run.aloneRoom, run.lastRoom, runs.empty() ? recordRoom : 0});
    runs.push_back(run);
    run = ListingPlan::Run{};
    run.first = end + 1;
  };
  for (std::size_t j = 0; j < fields.size(); ++j) {
    const ListingPlan::Field& field = fields[j];
    if (field.print == ListingPlan::Print::memo) {
      close(j, true);
      continue;
    }
    const int room = text::roomFor(field.length);
    if (j == run.first) {
      run.aloneRoom = room;  // made beside the field text before the run
    } else {
      run.heldRoom = std::max(run.heldRoom, previousRoom + room);
    }
    if (field.print == ListingPlan::Print::date) {
      run.heldRoom = std::max(run.heldRoom, room + dateChainRoom);
    }
    run.lineBytes += lineBytesOf(field);
    previousRoom = room;
  }
  if (runs.empty() || run.first < fields.size()) close(fields.size(), false);
  return runs;
}

}  // namespace

std::optional<ListingPlan> ListingPlan::make(std::span<const FieldDescriptor> fields,
                                             std::int16_t recordLength) {
  if (recordLength < 1) return std::nullopt;
  ListingPlan plan;
  plan.recordLength_ = recordLength;
  int position = 2;
  for (const FieldDescriptor& descriptor : fields) {
    Field field;
    field.position = static_cast<std::int16_t>(position);
    field.offset = static_cast<std::uint16_t>(position - 1);
    field.length = position > recordLength
                       ? 0
                       : static_cast<std::uint16_t>(
                             std::min(int{descriptor.width}, recordLength - position + 1));
    field.print = printOf(descriptor.type);
    if (field.print == Print::numeric) {
      const std::optional<std::uint8_t> power = decimalPowerOf(descriptor.decimalCount);
      if (!power) return std::nullopt;
      field.divides = descriptor.decimalCount != ' ';
      field.decimalPower = *power;
    }
    plan.fields_.push_back(field);
    position += descriptor.width;
    if (position > maxFieldPosition) return std::nullopt;
  }
  plan.runs_ = runsOf(plan.fields_, text::roomFor(recordLength));
  for (bool isTrue : {false, true}) {
    Line& line = plan.logicalLines_[isTrue];
    const text::NumberText number = text::formatInteger(isTrue ? -1 : 0);
    line.size = static_cast<std::uint8_t>(console::putNumberLine(number, line.bytes.data()) -
                                          line.bytes.data());
  }
  for (const Run& run : plan.runs_) {
    if (run.lineBytes > console::streamLinesLimit) return std::nullopt;
  }
  return plan;
}

// ---- records --------------------------------------------------------------------

bool TableListing::listRecordDirectly() {
  // The record text of the record before stands for this record's: of the same
  // length, it has the room the new one takes, made beside it when that fits.
  if (recordText_.length() != plan_->recordLength() || !console::streamAtLineStart() ||
      text::roomFor(plan_->recordLength()) > text::theStore().free()) {
    return false;
  }
  noteStep(step::readRecord);
  const std::span<const std::uint8_t> record =
      files::borrowSequential(files::tableFileNumber, recordText_.writableBytes());
  // A key pressed while the read waited (a FIFO, a device) is served before the
  // record prints, as the step-by-step listing serves it.
  checkBreak(step::startFields);
  if (record.front() == deletedFlag) return true;

  // The step-by-step listing reads the record text: it gets the record's bytes,
  // unless the read put them there already.
  auto fillRecordText = [this, record] {
    std::span<std::uint8_t> bytes = recordText_.writableBytes();
    if (bytes.data() != record.data()) std::memcpy(bytes.data(), record.data(), bytes.size());
  };
  const std::vector<ListingPlan::Field>& fields = plan_->fields();
  for (const ListingPlan::Run& run : plan_->runs()) {
    if (!console::streamAtLineStart() ||
        !ListingPlan::fits(run, text::theStore().free(), text::roomFor(fieldText_.length()))) {
      fillRecordText();
      if (run.first < fields.size())
        listFields(run.first, fields.size(), fields[run.first].position);
      return true;
    }
    listRunDirectly(run, record);
    if (run.endsInMemo) {
      fillRecordText();
      listFields(run.end, run.end + 1, fields[run.end].position);
    }
  }
  return true;
}

// The fields of `run`, as lines into the stream; then the field text is the run's
// last field's, as the step-by-step listing leaves it.
void TableListing::listRunDirectly(const ListingPlan::Run& run,
                                   std::span<const std::uint8_t> record) {
  if (run.end == run.first) return;
  using Print = ListingPlan::Print;
  const std::vector<ListingPlan::Field>& fields = plan_->fields();
  // The plan's fields and lines as local pointers: the bytes written at `out` may
  // alias the vector and the plan, which would be read again after every store
  // (measured on bench/'s plain table: 20 instructions fewer a record).
  const ListingPlan::Field* const runFirst = fields.data() + run.first;
  const ListingPlan::Field* const runEnd = fields.data() + run.end;
  const ListingPlan& plan = *plan_;
  char* out = console::reserveStreamLines(run.lineBytes);
  for (const ListingPlan::Field* at = runFirst; at != runEnd; ++at) {
    const ListingPlan::Field& field = *at;
    const std::string_view bytes = fieldBytes(record, field);
    switch (field.print) {
      case Print::nothing:
        break;
      case Print::character:
        out = console::putTextLine(bytes, out);
        break;
      case Print::date:
        out = putDateLine(bytes, out);
        break;
      case Print::logical: {
        // One move of a line made once: measured on bench/'s plain table, 32
        // instructions fewer a field than the number text's line.
        const ListingPlan::Line& line = plan.logicalLine(bytes == "T" || bytes == "Y");
        std::memcpy(out, line.bytes.data(), line.bytes.size());
        out += line.size;
        break;
      }
      case Print::numeric: {
        // Written in place: measured on bench/'s plain table, 28 instructions fewer a
        // number than through a NumberText.
        if (char* end = text::putFieldNumberText(bytes, field.decimalPower, out)) {
          out = console::putNumberLineEnd(end);
          break;
        }
        // The general way can fail: the lines so far are the stream's before it does.
        console::commitStreamLines(out);
        noteStep(step::readNumericValue);
        double value = text::readNumber(bytes);
        if (field.divides) value /= text::powerOfTen(field.decimalPower);
        out = console::putNumberLine(text::formatDouble(value),
                                     console::reserveStreamLines(run.lineBytes));
        break;
      }
      case Print::memo:
        break;  // never inside a run
    }
  }
  console::commitStreamLines(out);
  // The field text's bytes are dead: each field's text is cut before it is read.
  // Its room is that of the run's last field's text; of the same length, it has that
  // room already (the run's room fits, so the resize could not fail): measured on
  // bench/'s plain table, 21 instructions fewer a record.
  const std::uint16_t lastLength = runEnd[-1].length;
  if (fieldText_.length() != lastLength) fieldText_.resize(lastLength);
}

// ---- memo texts -----------------------------------------------------------------

namespace {

// The most bytes a memo text's lines take in the stream: its converted bytes (at
// most 4000 + 512) twice over, and the line end.
constexpr std::size_t memoLineBytes = 2 * (memoTextLimit + memoBlockSize) + 2;
static_assert(memoLineBytes <= console::streamLinesLimit);

}  // namespace

std::string_view MemoText::lendBlock(std::int32_t blockNumber) {
  std::span<const std::uint8_t> bytes =
      files::borrowAtPosition(files::memoFileNumber, blockPosition(blockNumber), buffer_);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The steps of printStepByStep, in its order; the block texts are the memo file's
// bytes where they lie, and what the step-by-step gathering would write is written
// once, block by block, into lines kept only when the text is whole. The special
// keys are served at the text's start; once lines are reserved, the steps are
// noted (a pause would show the stream and empty it under them). A block that ends
// in a byte 26 holds it back: it is the first half of an end mark when the next
// block begins with 26.
void MemoText::printDirectly(const text::TextValue& fieldText) {
  checkBreak(step::readBlockNumber);
  std::int32_t blockNumber = text::readInteger32(fieldText);
  checkBreak(step::testBlockNumber);
  if (text::compareInteger32(blockNumber, 0) <= 0) return;  // the record has no memo

  char* out = console::reserveStreamLines(memoLineBytes);
  auto writeText = [&out] { console::commitStreamLines(console::putLineEnd(out)); };
  noteStep(step::readFirstBlock);
  std::string_view block = lendBlock(blockNumber);
  noteStep(step::findFirstEndMark);
  StreamedPiece piece = streamMemoPiece(block, out);
  out = piece.end;
  if (piece.taken < block.size()) {  // an end mark
    noteStep(step::writeOneBlockMemo);
    blockText_.resize(memoBlockSize);
    memoText_.resize(piece.converted);
    writeText();
    return;
  }

  noteStep(step::startGathering);
  // A byte 26 is written as itself: held back, it is the last byte written. A line
  // break's first byte at a block's end is followed by a line feed first in the next.
  bool endedInMarkByte = block.back() == endMarkByte;
  bool endedInBreak = isLineBreakByte(static_cast<std::uint8_t>(block.back()));
  out -= endedInMarkByte;
  std::size_t gathered = piece.converted;
  for (;;) {
    noteStep(step::nextBlockNumber);
    blockNumber = run::addInt32(blockNumber, 1);
    noteStep(step::readNextBlock);
    block = lendBlock(blockNumber);
    noteStep(step::findNextEndMark);
    if (endedInMarkByte && block.front() == endMarkByte) {
      // The text is everything gathered before the first byte 26.
      noteStep(step::writeGatheredMemo);
      blockText_.resize(memoBlockSize);
      gatheredText_.resize(gathered);
      writeText();
      return;
    }
    if (endedInMarkByte) *out++ = endMarkByte;
    piece = streamMemoPiece(block, out, endedInBreak);
    out = piece.end;
    gathered += piece.converted;
    if (piece.taken < block.size()) {
      noteStep(step::appendLastBlock);
      noteStep(step::writeGatheredMemo);
      blockText_.resize(piece.converted);
      gatheredText_.resize(gathered);
      writeText();
      return;
    }
    noteStep(step::appendBlock);
    endedInMarkByte = block.back() == endMarkByte;
    endedInBreak = isLineBreakByte(static_cast<std::uint8_t>(block.back()));
    out -= endedInMarkByte;
    noteStep(step::testMemoLimit);
    if (gathered > static_cast<std::size_t>(memoTextLimit)) {
      if (endedInMarkByte) *out++ = endMarkByte;
      noteStep(step::writeGatheredMemo);
      blockText_.resize(piece.converted);
      gatheredText_.resize(gathered);
      writeText();
      return;
    }
  }
}

}  // namespace kalmirox::listing

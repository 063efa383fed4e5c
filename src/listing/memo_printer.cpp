#include "listing/memo_printer.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "listing/line_breaks.h"
#include "listing/steps.h"

namespace kalmirox::listing {

using console::writeItem;
using failure::checkBreak;
using text::TextValue;

namespace {

// The highest block whose 1-based position, 512 * n + 1, is a 32-bit value. Beyond
// it the 32-bit product wraps: negative up to block 8388607, then positive again,
// which would read some other block.
constexpr std::int32_t lastAddressableBlock = (INT32_MAX - 1) / memoBlockSize;

// The 1-based position of block n, which begins at byte offset 512 * n. A block
// number whose position does not fit into 32 bits names no block of any memo file:
// it reads at position 0, which the read refuses as it refuses every position below
// 1 (failure 63).
std::int32_t blockPosition(std::int32_t blockNumber) {
  return blockNumber > lastAddressableBlock
             ? 0
             : text::multiplyInteger32(blockNumber, memoBlockSize) + 1;
}

bool endsInLineBreakByte(std::string_view block) {
  return isLineBreakByte(static_cast<std::uint8_t>(block.back()));
}

// The gathering of a memo text from its first block, in the steps of the memo
// text's description, on either road. Each road reads a block and says where the
// block's end mark is (findMark), and gathers the blocks' converted bytes: the
// step-by-step road in texts, the direct road in the stream.
template <class Road>
void gather(Road& road, std::int32_t blockNumber) {
  road.step(step::readFirstBlock);
  std::string_view block = road.read(blockNumber);
  road.step(step::findFirstEndMark);
  if (road.findMark(block, false)) {
    road.step(step::writeOneBlockMemo);
    road.writeOneBlock();
    return;
  }

  road.step(step::startGathering);
  // Whether the raw block ended in a byte 26, the first half of a split end mark,
  // and in a line break's first byte, which a line feed first in the next follows.
  bool endedInMarkByte = block.back() == endMarkByte;
  bool endedInBreak = endsInLineBreakByte(block);
  road.startGathering(endedInMarkByte);
  for (;;) {
    road.step(step::nextBlockNumber);
    blockNumber = failure::addInt32(blockNumber, 1);
    road.step(step::readNextBlock);
    block = road.read(blockNumber);
    road.step(step::findNextEndMark);
    if (endedInMarkByte && block.front() == endMarkByte) {
      // The text is everything gathered before the first byte 26.
      road.step(step::writeGatheredMemo);
      road.writeBeforeSplitMark();
      return;
    }
    if (road.findMark(block, endedInBreak)) {
      road.step(step::appendLastBlock);
      road.appendLast(endedInBreak);
      road.step(step::writeGatheredMemo);
      road.writeGathered();
      return;
    }
    road.step(step::appendBlock);
    endedInMarkByte = block.back() == endMarkByte;
    const bool afterBreak = std::exchange(endedInBreak, endsInLineBreakByte(block));
    road.append(afterBreak, endedInMarkByte);
    road.step(step::testMemoLimit);
    if (road.gatheredLength() > memoTextLimit) {
      road.step(step::writeGatheredMemo);
      road.writeGathered();
      return;
    }
  }
}

// The step-by-step road: the texts as the description makes them.
class StepByStepRoad {
 public:
  explicit StepByStepRoad(MemoTexts& texts) : texts_(texts) {}

  static void step(failure::StepSite site) { checkBreak(site); }
  // The block text: a copy of the buffer, made beside the old one, which it replaces.
  std::string_view read(std::int32_t blockNumber) {
    files::readAtPosition(files::memoFileNumber, blockPosition(blockNumber), texts_.buffer);
    text::assignText(texts_.block,
                     std::string_view(reinterpret_cast<const char*>(texts_.buffer.data()),
                                      texts_.buffer.size()));
    return texts_.block.view();
  }
  bool findMark(std::string_view, bool) {
    markPosition_ = text::findText(texts_.block, endMark);
    return markPosition_ > 0;
  }
  void writeOneBlock() {
    text::assignMiddleBytes(texts_.memo, texts_.block, 1, beforeMark());
    convertLineBreaks(texts_.memo);
    writeItem(texts_.memo, true);
  }
  void startGathering(bool) {
    convertLineBreaks(texts_.block);
    text::assignText(texts_.gathered, texts_.block);
  }
  void writeBeforeSplitMark() {
    writeItem(text::leftmostBytes(texts_.gathered,
                                  static_cast<std::int16_t>(texts_.gathered.length() - 1)),
              true);
  }
  void appendLast(bool afterBreak) {
    text::assignMiddleBytes(texts_.block, texts_.block, 1, beforeMark());
    append(afterBreak, false);
  }
  void append(bool afterBreak, bool) {
    convertLineBreaks(texts_.block, afterBreak);
    text::appendText(texts_.gathered, texts_.block);
  }
  int gatheredLength() const { return text::textLength(texts_.gathered); }
  void writeGathered() { writeItem(texts_.gathered, true); }

 private:
  std::int16_t beforeMark() const { return static_cast<std::int16_t>(markPosition_ - 1); }

  MemoTexts& texts_;
  std::int16_t markPosition_ = 0;  // of the end mark in the block text, 0 for none
};

// The direct road: the blocks where the memo file lends them, their converted bytes
// straight into reserved lines of the stream (memo_printer.h). A byte 26 at a
// block's end is written as itself and held back: it is the first half of an end
// mark when the next block begins with 26.
class DirectRoad {
 public:
  // The most bytes a memo text's lines take in the stream: its converted bytes (at
  // most 4000 + 512) twice over, and the line end.
  static constexpr std::size_t lineBytes = 2 * (memoTextLimit + memoBlockSize) + 2;
  static_assert(lineBytes <= console::streamLinesLimit);

  explicit DirectRoad(MemoTexts& texts)
      : texts_(texts), out_(console::reserveStreamLines(lineBytes)) {}

  static void step(failure::StepSite site) { failure::noteStep(site); }
  std::string_view read(std::int32_t blockNumber) {
    const std::span<const std::uint8_t> bytes =
        files::borrowAtPosition(files::memoFileNumber, blockPosition(blockNumber), texts_.buffer);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  // Writes the block's converted bytes up to its end mark, after a byte 26 held
  // back, which was no end mark's first half then.
  bool findMark(std::string_view block, bool afterBreak) {
    if (std::exchange(held_, false)) *out_++ = endMarkByte;
    piece_ = streamMemoPiece(block, out_, afterBreak);
    out_ = piece_.end;
    gathered_ += piece_.converted;
    return piece_.taken < block.size();
  }
  void writeOneBlock() {
    texts_.block.resize(memoBlockSize);
    texts_.memo.resize(piece_.converted);
    writeLines();
  }
  void startGathering(bool endsInMarkByte) { holdBack(endsInMarkByte); }
  void writeBeforeSplitMark() {
    texts_.block.resize(memoBlockSize);
    texts_.gathered.resize(gathered_);
    writeLines();
  }
  void appendLast(bool) {}
  void append(bool, bool endsInMarkByte) { holdBack(endsInMarkByte); }
  std::size_t gatheredLength() const { return gathered_; }
  void writeGathered() {
    if (std::exchange(held_, false)) *out_++ = endMarkByte;
    texts_.block.resize(piece_.converted);
    texts_.gathered.resize(gathered_);
    writeLines();
  }

 private:
  void holdBack(bool markByte) {
    held_ = markByte;
    out_ -= markByte;
  }
  void writeLines() { console::commitStreamLines(console::putLineEnd(out_)); }

  MemoTexts& texts_;
  char* out_;
  StreamedPiece piece_{};     // the last block's
  std::size_t gathered_ = 0;  // the gathered text's length, the held byte 26 included
  bool held_ = false;         // a byte 26 is held back
};

}  // namespace

void MemoPrinter::print(const TextValue& fieldText) {
  const bool direct =
      tool_ && console::streamAtLineStart() && text::theStore().free() >= memoRoomBound;
  checkBreak(step::readBlockNumber);
  const std::int32_t blockNumber =
      tool_ ? text::readInteger32(fieldText) : text::toInteger32(text::readNumber(fieldText));
  checkBreak(step::testBlockNumber);
  if (text::compareInteger32(blockNumber, 0) <= 0) return;  // the record has no memo
  if (direct) {
    DirectRoad road(texts_);
    gather(road, blockNumber);
  } else {
    StepByStepRoad road(texts_);
    gather(road, blockNumber);
  }
}

}  // namespace kalmirox::listing

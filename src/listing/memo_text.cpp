#include "listing/memo_text.h"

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
using run::checkBreak;
using text::TextValue;

namespace {

// The highest block whose 1-based position, 512 * n + 1, is a 32-bit value. Beyond
// it the 32-bit product wraps: negative up to block 8388607, then positive again,
// which would read some other block.
constexpr std::int32_t lastAddressableBlock = (INT32_MAX - 1) / memoBlockSize;

// Whether a block text, as read, ends in a 13 or 141.
bool endsInLineBreakByte(const TextValue& block) {
  return isLineBreakByte(static_cast<std::uint8_t>(block.view().back()));
}

}  // namespace

void MemoText::print(const TextValue& fieldText) {
  if (directRoad_ && console::streamAtLineStart() && text::theStore().free() >= memoRoomBound) {
    printDirectly(fieldText);
  } else {
    printStepByStep(fieldText);
  }
}

void MemoText::printStepByStep(const TextValue& fieldText) {
  checkBreak(step::readBlockNumber);
  std::int32_t blockNumber = text::readInteger32(fieldText);
  checkBreak(step::testBlockNumber);
  if (text::compareInteger32(blockNumber, 0) <= 0) return;  // the record has no memo

  checkBreak(step::readFirstBlock);
  readBlock(blockNumber);
  checkBreak(step::findFirstEndMark);
  std::int16_t mark = text::findText(blockText_, endMark);
  if (mark > 0) {
    checkBreak(step::writeOneBlockMemo);
    // The block text's first mark - 1 bytes.
    text::assignMiddleBytes(memoText_, blockText_, 1, static_cast<std::int16_t>(mark - 1));
    convertLineBreaks(memoText_);
    writeItem(memoText_, true);
    return;
  }

  checkBreak(step::startGathering);
  // Whether the raw block ended in a byte 26, the first half of a split end mark,
  // and in a line break's first byte, which a line feed first in the next follows.
  bool endedInMarkByte = blockText_.view().back() == endMarkByte;
  bool endedInBreak = endsInLineBreakByte(blockText_);
  convertLineBreaks(blockText_);
  text::assignText(gatheredText_, blockText_);
  for (;;) {
    checkBreak(step::nextBlockNumber);
    blockNumber = run::addInt32(blockNumber, 1);
    checkBreak(step::readNextBlock);
    readBlock(blockNumber);
    checkBreak(step::findNextEndMark);
    if (endedInMarkByte && blockText_.view().front() == endMarkByte) {
      // The text is everything gathered before the first byte 26.
      checkBreak(step::writeGatheredMemo);
      writeItem(
          text::leftmostBytes(gatheredText_, static_cast<std::int16_t>(gatheredText_.length() - 1)),
          true);
      return;
    }
    mark = text::findText(blockText_, endMark);
    if (mark > 0) {
      checkBreak(step::appendLastBlock);
      text::assignMiddleBytes(blockText_, blockText_, 1, static_cast<std::int16_t>(mark - 1));
      convertLineBreaks(blockText_, endedInBreak);
      text::appendText(gatheredText_, blockText_);
      checkBreak(step::writeGatheredMemo);
      writeItem(gatheredText_, true);
      return;
    }
    checkBreak(step::appendBlock);
    endedInMarkByte = blockText_.view().back() == endMarkByte;
    const bool afterBreak = std::exchange(endedInBreak, endsInLineBreakByte(blockText_));
    convertLineBreaks(blockText_, afterBreak);
    text::appendText(gatheredText_, blockText_);
    checkBreak(step::testMemoLimit);
    if (text::textLength(gatheredText_) > memoTextLimit) {
      checkBreak(step::writeGatheredMemo);
      writeItem(gatheredText_, true);
      return;
    }
  }
}

// A block number whose position does not fit into 32 bits names no block of any
// memo file: it reads at position 0, which the read refuses as it refuses every
// position below 1 (failure 63).
std::int32_t MemoText::blockPosition(std::int32_t blockNumber) {
  return blockNumber > lastAddressableBlock
             ? 0
             : text::multiplyInteger32(blockNumber, memoBlockSize) + 1;
}

void MemoText::readBlock(std::int32_t blockNumber) {
  files::readAtPosition(files::memoFileNumber, blockPosition(blockNumber), buffer_);
  // A copy of the buffer, made beside the old block text, which it then replaces.
  text::assignText(blockText_,
                   std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
}

}  // namespace kalmirox::listing

// The memo text of an "M" field: the field text is the number of the text's first
// block in the memo file; the text runs on through the following blocks up to its
// end mark, converted block by block, and is written as one item.
#include <string_view>

#include "console/console.h"
#include "files/files.h"
#include "listing/line_breaks.h"
#include "listing/steps.h"
#include "listing/table_listing.h"
#include "run/run.h"

namespace kalmirox::listing {

using console::writeItem;
using run::checkBreak;
using text::TextValue;

namespace {

constexpr char endMarkByte = 26;
// The end mark: two bytes 26. Only the first pair in a block counts.
constexpr std::string_view endMark = "\x1A\x1A";
// A gathered text longer than this ends the gathering.
constexpr int memoTextLimit = 4000;
// The highest block whose 1-based position, 512 * n + 1, is a 32-bit value. Beyond
// it the 32-bit product wraps: negative up to block 8388607, then positive again,
// which would read some other block.
constexpr std::int32_t lastAddressableBlock = (INT32_MAX - 1) / memoBlockSize;

}  // namespace

void TableListing::printMemoField(const TextValue& fieldText) {
  checkBreak(step::readBlockNumber);
  std::int32_t blockNumber = text::toInteger32(text::readNumber(fieldText));
  checkBreak(step::testBlockNumber);
  if (text::compareInteger32(blockNumber, 0) <= 0) return;  // the record has no memo

  checkBreak(step::readFirstBlock);
  TextValue block = readMemoBlock(blockNumber);
  checkBreak(step::findFirstEndMark);
  std::int16_t mark = text::findText(block, endMark);
  if (mark > 0) {
    checkBreak(step::writeOneBlockMemo);
    TextValue memo = text::leftmostBytes(block, static_cast<std::int16_t>(mark - 1));
    convertLineBreaks(memo);
    writeItem(memo, true);
    return;
  }

  checkBreak(step::startGathering);
  // Whether the raw block ended in a byte 26: the first half of a split end mark.
  bool endedInMarkByte = block.view().back() == endMarkByte;
  convertLineBreaks(block);
  TextValue gathered = std::move(block);
  for (;;) {
    checkBreak(step::nextBlockNumber);
    blockNumber = run::addInt32(blockNumber, 1);
    checkBreak(step::readNextBlock);
    block = readMemoBlock(blockNumber);
    checkBreak(step::findNextEndMark);
    if (endedInMarkByte && block.view().front() == endMarkByte) {
      // The text is everything gathered before the first byte 26.
      checkBreak(step::writeGatheredMemo);
      writeItem(text::leftmostBytes(gathered, static_cast<std::int16_t>(gathered.length() - 1)),
                true);
      return;
    }
    mark = text::findText(block, endMark);
    if (mark > 0) {
      checkBreak(step::appendLastBlock);
      text::assignText(block, text::leftmostBytes(block, static_cast<std::int16_t>(mark - 1)));
      convertLineBreaks(block);
      text::assignText(gathered, text::concatText(gathered, block));
      checkBreak(step::writeGatheredMemo);
      writeItem(gathered, true);
      return;
    }
    checkBreak(step::appendBlock);
    endedInMarkByte = block.view().back() == endMarkByte;
    convertLineBreaks(block);
    text::assignText(gathered, text::concatText(gathered, block));
    checkBreak(step::testMemoLimit);
    if (text::textLength(gathered) > memoTextLimit) {
      checkBreak(step::writeGatheredMemo);
      writeItem(gathered, true);
      return;
    }
  }
}

// Block n begins at byte offset 512 * n. A block number whose position does not
// fit into 32 bits names no block of any memo file: it reads at position 0, which
// the read refuses as it refuses every position below 1 (failure 63).
TextValue TableListing::readMemoBlock(std::int32_t blockNumber) {
  std::int32_t position = blockNumber > lastAddressableBlock
                              ? 0
                              : text::multiplyInteger32(blockNumber, memoBlockSize) + 1;
  files::readAtPosition(files::memoFileNumber, position, memoBuffer_);
  return text::textFromMemory(memoBuffer_);
}

}  // namespace kalmirox::listing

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
using run::checkBreak;
using run::noteStep;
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

// The most bytes a memo text's lines take in the stream: its converted bytes (at
// most 4000 + 512) twice over, and the line end.
constexpr std::size_t memoLineBytes = 2 * (memoTextLimit + memoBlockSize) + 2;
static_assert(memoLineBytes <= console::streamLinesLimit);

}  // namespace

void MemoPrinter::print(const TextValue& fieldText) {
  if (tool_ && console::streamAtLineStart() && text::theStore().free() >= memoRoomBound) {
    printDirectly(fieldText);
  } else {
    printStepByStep(fieldText);
  }
}

std::int32_t MemoPrinter::readBlockNumber(const TextValue& fieldText) const {
  return tool_ ? text::readInteger32(fieldText) : text::toInteger32(text::readNumber(fieldText));
}

void MemoPrinter::printStepByStep(const TextValue& fieldText) {
  checkBreak(step::readBlockNumber);
  std::int32_t blockNumber = readBlockNumber(fieldText);
  checkBreak(step::testBlockNumber);
  if (text::compareInteger32(blockNumber, 0) <= 0) return;  // the record has no memo

  checkBreak(step::readFirstBlock);
  readBlock(blockNumber);
  checkBreak(step::findFirstEndMark);
  std::int16_t markPosition = text::findText(blockText_, endMark);
  if (markPosition > 0) {
    checkBreak(step::writeOneBlockMemo);
    // The block text's first markPosition - 1 bytes.
    text::assignMiddleBytes(memoText_, blockText_, 1, static_cast<std::int16_t>(markPosition - 1));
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
    markPosition = text::findText(blockText_, endMark);
    if (markPosition > 0) {
      checkBreak(step::appendLastBlock);
      text::assignMiddleBytes(blockText_, blockText_, 1,
                              static_cast<std::int16_t>(markPosition - 1));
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
std::int32_t MemoPrinter::blockPosition(std::int32_t blockNumber) {
  return blockNumber > lastAddressableBlock
             ? 0
             : text::multiplyInteger32(blockNumber, memoBlockSize) + 1;
}

void MemoPrinter::readBlock(std::int32_t blockNumber) {
  files::readAtPosition(files::memoFileNumber, blockPosition(blockNumber), buffer_);
  // A copy of the buffer, made beside the old block text, which it then replaces.
  text::assignText(blockText_,
                   std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
}

std::string_view MemoPrinter::lendBlock(std::int32_t blockNumber) {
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
void MemoPrinter::printDirectly(const text::TextValue& fieldText) {
  checkBreak(step::readBlockNumber);
  std::int32_t blockNumber = readBlockNumber(fieldText);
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

// The memo text of an "M" field, gathered from the memo file (file number 2).
//
// The field text is the number of the text's first 512-byte block; block n begins
// at byte offset 512 * n, and a block past the end of the file reads as zeros. The
// text runs on through the following blocks up to its end mark, the bytes 26 26:
// the first pair in a block counts, and so does a pair split over two blocks (26
// the last byte of one, 26 the first of the next), which ends the text before its
// first byte. Each block's line breaks are converted as it is gathered
// (line_breaks.h). A gathered text that passes 4000 bytes ends with the block that
// took it past. The text is written as one item with the line end.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

// A gathered text longer than this ends the gathering.
constexpr int memoTextLimit = 4000;
// The most room a gathering ever holds beside what exists when it begins. Its
// texts replace each other's values, so the peak comes where a block is appended:
// the block text (512 bytes at most), the gathered text before (4000 at most, or
// the gathering would have ended) and the one after (4000 + 512 at most) at once.
// Reading a block holds two block texts beside the gathered text, writing the text
// before a split end mark the gathered text and a copy 1 byte shorter beside the
// block text, and a memo text of one block no more than three texts of a block.
constexpr int memoRoomBound = text::roomFor(memoBlockSize) + text::roomFor(memoTextLimit) +
                              text::roomFor(memoTextLimit + memoBlockSize);

// The memo buffer and the texts of the gathering, which live as long as their
// owner, the listing's state, for the whole run, and keep their room in the text
// store from one memo field to the next. Their bytes are dead once a memo text is
// written: each is given a new value before it is read again.
struct MemoTexts {
  std::array<std::uint8_t, memoBlockSize> buffer{};
  text::TextValue block;
  text::TextValue gathered;
  text::TextValue memo;  // a memo text of one block
};

// The printer of memo texts. One gathering (memo_printer.cpp) takes its steps in
// order on either of two roads:
//   step by step  each block a text copied from the memo buffer, converted and
//                 gathered by the text operations, each step at its check point;
//   direct        each block the memo file's bytes where they lie, converted and
//                 written once, in the stream's form, into lines kept only when
//                 the text is whole; the texts end with the room the step-by-step
//                 road leaves them, their bytes dead. It is taken at a stream's
//                 line start when the free room covers memoRoomBound, so that no
//                 step can fail for room; it serves the special keys at the text's
//                 start and notes its other steps (a pause would show the stream and
//                 empty it under lines not yet kept), so each failure names its own
//                 step, and a memo text that fails writes nothing.
class MemoPrinter {
 public:
  // With `tool`, a memo text goes the direct road where it may, and the block
  // number is read by its shortcut (text::readInteger32); without, every text is
  // gathered step by step from the block number read the general way.
  explicit MemoPrinter(bool tool = true) : tool_(tool) {}

  // Prints the memo text of the field; a block number below 1 (a blank field text
  // included) prints nothing. Failure 6 for a block number beyond the 32-bit range,
  // failure 63 for a block whose position does not fit into 32 bits.
  void print(const text::TextValue& fieldText);

 private:
  MemoTexts texts_;
  bool tool_;
};

}  // namespace kalmirox::listing

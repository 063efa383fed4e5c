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

#include "listing/table_layout.h"
#include "text/text.h"

namespace kalmirox::listing {

// The memo buffer and the texts of the gathering. They live as long as their
// owner, the listing's state, for the whole run, and keep their last values (and
// room in the text store) from one memo field to the next.
class MemoText {
 public:
  // Prints the memo text of the field; a block number below 1 (a blank field text
  // included) prints nothing. Failure 6 for a block number beyond the 32-bit range,
  // failure 63 for a block whose position does not fit into 32 bits.
  void print(const text::TextValue& fieldText);

 private:
  void readBlock(std::int32_t blockNumber);  // into the block text

  std::array<std::uint8_t, memoBlockSize> buffer_{};
  text::TextValue blockText_;
  text::TextValue gatheredText_;
  text::TextValue memoText_;
};

}  // namespace kalmirox::listing

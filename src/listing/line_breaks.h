// The line breaks of memo texts as the console shows them.
#pragma once

#include <cstddef>
#include <string_view>

#include "listing/memo_pass.h"
#include "text/text.h"

namespace kalmirox::listing {

// Removes every byte 10 (line feed) and turns every byte 141 (the soft line break's
// first byte) into 13: a hard break 13 10 and a soft break 141 10 both become a
// single 13, a lone 10 disappears. No other byte changes. One pass over the text.
void convertLineBreaks(text::TextValue& s);

// A memo text's piece up to its first end mark (the bytes 26 26), converted and in
// the stream's form (console.h, putTextLine: NUL left out, 13 as 13 10), in one
// pass over its raw bytes, written at `out`, which has room for 2 * raw.size()
// bytes and 16 more: each 10 and NUL is left out, each 13 and 141 written as 13 10,
// every other byte as it stands. A stretch whose breaks are all pairs (13 10 or
// 141 10) and which holds no NUL and no 26 is that already, its 141 made 13, and
// goes a vector at a time, as wide as the processor has (memo_pass.h). Returns
// what it wrote (StreamedPiece, memo_pass.h).
StreamedPiece streamMemoPiece(std::string_view raw, char* out);

}  // namespace kalmirox::listing

// The line breaks of memo texts as the console shows them: a text converted by the
// rule of line_break_rule.h, and a raw piece written straight in its stream form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/line_break_rule.h"
#include "listing/memo_pass.h"
#include "text/text.h"

namespace kalmirox::listing {

// Whether a memo text's byte is a line break's first byte: 13 (a hard break) or 141
// (a soft one).
constexpr bool isLineBreakByte(std::uint8_t byte) { return line_break::startsBreak(byte); }

// Converts the text's line breaks by line_break::convertedByte, byte by byte, so
// "a\r\nb", "a\x8D\nb" and "a\nb" all become "a\rb" and "a\n\nb" becomes "a\r\rb".
// `afterBreak` says whether the byte before the text (the last one of the block
// before, in a memo text gathered block by block) was a 13 or 141, which a 10 at the
// text's start then follows.
void convertLineBreaks(text::TextValue& s, bool afterBreak = false);

// A memo text's piece up to its first end mark (the bytes 26 26), converted as
// convertLineBreaks(piece, afterBreak) converts it and in the stream's form
// (console.h, putTextLine: NUL left out, 13 as 13 10), in one pass over its raw
// bytes, written at `out`, which has room for 2 * raw.size() bytes and 16 more.
// After a 13 or 141 at the end of the piece before (`afterBreak`), that piece's
// stream form ended with the 13 10 already. A stretch whose breaks are all pairs
// (13 10 or 141 10) and which holds no NUL and no 26 is that already, its 141 made
// 13, and goes a vector at a time, as wide as the processor has (memo_pass.h).
// Returns what it wrote (StreamedPiece, memo_pass.h).
StreamedPiece streamMemoPiece(std::string_view raw, char* out, bool afterBreak = false);

}  // namespace kalmirox::listing

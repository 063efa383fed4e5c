// The line breaks of a memo text, byte by byte: the one rule that converting a text
// (line_breaks.h, convertLineBreaks) and writing its stream form (memo_pass.h) both
// follow.
//
// This header includes no library header, and what it defines has internal
// linkage: the memo pass compiled for a wider machine (memo_pass_kernel.h) gets a
// copy of its own, as memo_pass.h requires.
#pragma once

namespace kalmirox::listing::line_break {

constexpr unsigned char lineFeed = 10;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char softBreak = 141;

// Whether a memo text's byte is a line break's first byte: 13 (a hard break) or 141
// (a soft one).
static constexpr bool startsBreak(unsigned char byte) {
  return byte == carriageReturn || byte == softBreak;
}

// What the converted text gets for `byte`, which follows `before` in the text as
// it was (before a text's first byte: the last byte of the text gathered before it,
// or a NUL): the byte it becomes, or -1 for none.
// - A 10 that follows a 13 or 141 goes, so the hard break 13 10 and the soft break
//   141 10 both become a single 13.
// - A 141 becomes 13.
// - A 10 that follows neither is this host's own line end: it becomes 13.
// - Every other byte stays.
static constexpr int convertedByte(unsigned char before, unsigned char byte) {
  if (byte == lineFeed) return startsBreak(before) ? -1 : carriageReturn;
  return byte == softBreak ? carriageReturn : byte;
}

}  // namespace kalmirox::listing::line_break

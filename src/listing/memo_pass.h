// The one pass of a memo text's piece into the stream (line_breaks.h,
// streamMemoPiece), built for vectors of two widths: sixteen bytes, the compiler's
// generic vectors, which every machine runs; and on x86-64, 32 bytes, in a file of
// its own compiled for AVX2 and run only where the processor has it. Both write
// the same bytes.
//
// This header, memo_pass_kernel.h and line_break_rule.h are all that file includes,
// and they use no inline function of a library header (only the compiler's
// builtins): no function compiled for a wider machine can be the copy the linker
// keeps for code that every machine runs.
#pragma once

#include <cstddef>

namespace kalmirox::listing {

// What a pass wrote: the end of its stream bytes, the length of the converted piece
// (convertLineBreaks of the raw bytes it took), whose bytes it does not keep, and
// how many raw bytes it took: up to the first end mark, or all.
struct StreamedPiece {
  char* end;
  std::size_t converted;
  std::size_t taken;
};

namespace memo_pass {

// The pass over the `size` bytes at `raw`, written at `out`, after a piece that
// ended in a line break's first byte or not (line_breaks.h says how, and the room
// it needs).
using Pass = StreamedPiece (*)(const char* raw, std::size_t size, char* out, bool afterBreak);

StreamedPiece by16(const char* raw, std::size_t size, char* out, bool afterBreak);
#if defined(KALMIROX_WIDE_MEMO_PASSES)
StreamedPiece by32(const char* raw, std::size_t size, char* out, bool afterBreak);  // AVX2 only
#endif

// The widest pass this processor runs.
Pass widest();

}  // namespace memo_pass
}  // namespace kalmirox::listing

// The memo pass sixteen bytes at a time, for every machine, and the choice of the
// widest pass the processor runs.
#include "listing/memo_pass.h"

#include "listing/memo_pass_kernel.h"

namespace kalmirox::listing::memo_pass {

StreamedPiece by16(const char* raw, std::size_t size, char* out, bool afterBreak) {
  return Stream<Bytes16>(raw, size, out, afterBreak).run();
}

Pass widest() {
#if defined(KALMIROX_WIDE_MEMO_PASSES)
  if (__builtin_cpu_supports("avx2")) return by32;
#endif
  return by16;
}

}  // namespace kalmirox::listing::memo_pass

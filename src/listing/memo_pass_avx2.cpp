// The memo pass 32 bytes at a time; compiled for AVX2 (CMakeLists.txt here).
#include "listing/memo_pass_kernel.h"

namespace kalmirox::listing::memo_pass {

StreamedPiece by32(const char* raw, std::size_t size, char* out, bool afterBreak) {
  return Stream<Bytes32>(raw, size, out, afterBreak).run();
}

}  // namespace kalmirox::listing::memo_pass

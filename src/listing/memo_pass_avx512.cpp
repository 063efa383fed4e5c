// The memo pass 64 bytes at a time; compiled for AVX-512BW (CMakeLists.txt here).
#include "listing/memo_pass_kernel.h"

namespace kalmirox::listing::memo_pass {

StreamedPiece by64(const char* raw, std::size_t size, char* out) {
  return Stream<Bytes64>(raw, size, out).run();
}

}  // namespace kalmirox::listing::memo_pass

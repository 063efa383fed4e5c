#include "listing/line_breaks.h"

#include <algorithm>

namespace kalmirox::listing {
namespace {
constexpr char lineFeed = 10;
constexpr char carriageReturn = 13;
constexpr char softBreak = static_cast<char>(141);
}  // namespace

void convertLineBreaks(text::TextValue& s) {
  std::string_view bytes = s.view();
  if (bytes.find_first_of(std::string_view{"\x0A\x8D", 2}) == std::string_view::npos) return;
  auto kept =
      static_cast<std::size_t>(bytes.size() - std::count(bytes.begin(), bytes.end(), lineFeed));
  text::TextValue converted(kept, 0);
  auto out = converted.writableBytes().begin();
  for (char byte : bytes) {
    if (byte == lineFeed) continue;
    *out++ = static_cast<std::uint8_t>(byte == softBreak ? carriageReturn : byte);
  }
  s = std::move(converted);
}

}  // namespace kalmirox::listing

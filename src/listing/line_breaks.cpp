#include "listing/line_breaks.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "text/byte_scan.h"

namespace kalmirox::listing {

void convertLineBreaks(text::TextValue& s, bool afterBreak) {
  // A text without a 10 or 141 stays as it is.
  auto changing = [](auto bytes) {
    return (bytes == line_break::lineFeed) | (bytes == line_break::softBreak);
  };
  const std::string_view view = s.view();
  const std::size_t first = text::findFirstHit(view, 0, changing);
  if (first == view.size()) return;
  // The converted text is never longer, so it is written over the old one from the
  // front; each raw byte is taken before its place can be written over.
  s.rewriteInPlace([first, afterBreak](std::span<std::uint8_t> text) {
    std::uint8_t before = first > 0 ? text[first - 1] : afterBreak ? line_break::carriageReturn : 0;
    std::size_t length = first;
    for (std::size_t at = first; at < text.size(); ++at) {
      const std::uint8_t raw = text[at];
      const int converted = line_break::convertedByte(before, raw);
      before = raw;
      if (converted >= 0) text[length++] = static_cast<std::uint8_t>(converted);
    }
    return length;
  });
}

StreamedPiece streamMemoPiece(std::string_view raw, char* out, bool afterBreak) {
  // Chosen once, on the first call: the choice depends only on the processor, so it
  // is the same for every call of the run (and its initialisation is thread-safe).
  static const memo_pass::Pass pass = memo_pass::widest();
  return pass(raw.data(), raw.size(), out, afterBreak);
}

}  // namespace kalmirox::listing

#include "console/picture_template.h"

#include <algorithm>

namespace kalmirox::console {
namespace {

// A digit field this wide or wider is refused when the scan reaches it.
constexpr int digitFieldLimit = 25;

// Width of the text field that starts at `offset` (a backslash), or 0 when the
// backslash opens none: only blanks may stand before the closing backslash.
std::size_t textFieldWidth(std::string_view t, std::size_t offset) {
  std::size_t closing = t.find_first_not_of(' ', offset + 1);
  if (closing == std::string_view::npos || t[closing] != '\\') return 0;
  return closing - offset + 1;
}

// The bytes that may open a field: a backslash, and "#".
constexpr bool opensField(char byte) { return byte == '\\' || byte == '#'; }

}  // namespace

void PictureTemplate::begin(text::TextArg templateText) {
  text::assignText(copy_, std::move(templateText));
  scanOffset_ = 0;
  waiting_ = {};
  active_ = true;
}

void PictureTemplate::scan(ByteSink& out) {
  std::string_view t = copy_.view();
  while (scanOffset_ < t.size()) {
    const std::size_t at = scanOffset_;
    if (t[at] == '#') {
      std::size_t runEnd = std::min(t.find_first_not_of('#', at), t.size());
      int width = static_cast<int>(runEnd - at);
      if (width >= digitFieldLimit)
        failure::raiseFailure(failure::FailureCode::illegalFunctionCall);
      waiting_ = {FieldKind::digits, width};
      scanOffset_ = runEnd;
      return;
    }
    if (t[at] == '\\') {
      if (std::size_t width = textFieldWidth(t, at); width != 0) {
        waiting_ = {FieldKind::text, static_cast<int>(width)};
        scanOffset_ += width;
        return;
      }
    }
    // Literal bytes (a backslash that opens no field among them) go out in one piece,
    // up to the next byte that may open a field.
    std::size_t literalEnd = at + 1;
    while (literalEnd < t.size() && !opensField(t[literalEnd])) ++literalEnd;
    out.write(t.substr(at, literalEnd - at));
    scanOffset_ = literalEnd;
  }
  waiting_ = {};
  scanOffset_ = 0;
}

PictureTemplate::Field PictureTemplate::takeField(FieldKind kind, ByteSink& out) {
  if (waiting_.kind == FieldKind::none) {
    scan(out);
    if (waiting_.kind == FieldKind::none)
      failure::raiseFailure(failure::FailureCode::illegalFunctionCall);
  }
  if (waiting_.kind != kind) failure::raiseFailure(failure::FailureCode::typeMismatch);
  return std::exchange(waiting_, {});
}

void PictureTemplate::fillText(std::string_view item, ByteSink& out) {
  Field field = takeField(FieldKind::text, out);
  auto width = static_cast<std::size_t>(field.width);
  out.write(item.substr(0, width));
  if (item.size() < width) out.write(std::string(width - item.size(), ' '));
  scan(out);
}

void PictureTemplate::fillNumber(const text::DecimalDigits& item, ByteSink& out) {
  Field field = takeField(FieldKind::digits, out);
  // The field shows the whole number: its digits rounded to the units, then the
  // zeros that the exponent stands for.
  text::DecimalDigits whole = item;
  if (whole.exponent < 0) whole = text::roundDigits(item, std::max(0, item.count + item.exponent));
  bool zero = whole.view() == "0";
  std::size_t zeros = zero ? 0 : static_cast<std::size_t>(std::max<int>(0, whole.exponent));
  bool minus = item.negative && !zero;
  int needed = static_cast<int>(whole.count + zeros) + (minus ? 1 : 0);
  std::string bytes;
  if (needed <= field.width) {
    bytes.append(static_cast<std::size_t>(field.width - needed), ' ');
  } else {
    bytes += '%';  // the number does not fit: shown whole, and the line grows
  }
  if (minus) bytes += '-';
  bytes += whole.view();
  bytes.append(zeros, '0');
  out.write(bytes);
  scan(out);
}

}  // namespace kalmirox::console

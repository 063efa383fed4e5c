// The text operations. Each makes its result while its operands still exist, then
// releases the intermediates it took over.
#include "text/text_operations.h"

#include <algorithm>
#include <cstring>

namespace kalmirox::text {
namespace {

[[noreturn]] void illegalCall() {
  failure::raiseFailure(failure::FailureCode::illegalFunctionCall);
}

// The result of an operation on t: made from `part`, a part of t, while t still exists.
TextValue partOf(TextArg& t, std::string_view part) {
  TextValue result(part);
  t.release();
  return result;
}

// The part of t that middleBytes gives, after its checks.
std::string_view middlePart(std::string_view t, std::int16_t position, std::int16_t count) {
  if (count < 0 || position < 1) illegalCall();
  auto offset = static_cast<std::size_t>(position - 1);
  if (offset >= t.size()) return {};
  return t.substr(offset, static_cast<std::size_t>(count));
}

// The byte repeatByte repeats, after the checks that come before the count of 0.
std::uint8_t repeatedByte(std::int16_t count, std::string_view pattern) {
  if (pattern.empty() || count < 0) illegalCall();
  return static_cast<std::uint8_t>(pattern.front());
}

}  // namespace

void assignText(TextValue& variable, TextArg value) {
  // A copy of a held text is made before the old value goes, even for a variable
  // assigned to itself.
  if (value.ownsIntermediate()) {
    variable = value.takeIntermediate();
  } else {
    variable.assign(value.view());
  }
}

TextValue concatText(TextArg a, TextArg b) {
  if (a.view().size() + b.view().size() > static_cast<std::size_t>(maxTextLength)) illegalCall();
  TextValue result(a.view(), b.view());
  a.release();
  b.release();
  return result;
}

bool textEquals(TextArg a, TextArg b) { return a.view() == b.view(); }

std::int16_t findText(TextArg t, TextArg p) {
  if (t.view().empty()) return 0;
  std::size_t found = t.view().find(p.view());
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

TextValue leftmostBytes(TextArg t, std::int16_t count) {
  if (count < 0) illegalCall();
  return partOf(t, t.view().substr(0, static_cast<std::size_t>(count)));
}

TextValue rightmostBytes(TextArg t, std::int16_t count) {
  if (count < 0) illegalCall();
  std::size_t length = t.view().size();
  std::size_t keep = std::min(length, static_cast<std::size_t>(count));
  return partOf(t, t.view().substr(length - keep));
}

TextValue middleBytes(TextArg t, std::int16_t position, std::int16_t count) {
  return partOf(t, middlePart(t.view(), position, count));
}

TextPiece middlePiece(const TextValue& t, std::int16_t position, std::int16_t count) {
  return TextPiece::intermediate(middlePart(t.view(), position, count));
}

TextValue concatPieces(std::span<const TextPiece> pieces) {
  // The chain's room at each moment must fit beside everything else that exists:
  // the running result (at first the first piece), the next piece, and the next
  // result while both of its operands still exist.
  const int free = theStore().free();
  auto require = [free](int room) {
    if (room > free) failure::raiseFailure(failure::FailureCode::outOfStringSpace);
  };
  std::size_t length = pieces.front().bytes.size();
  int held = pieces.front().room();
  require(held);
  for (const TextPiece& piece : pieces.subspan(1)) {
    require(held + piece.room());
    if (length + piece.bytes.size() > static_cast<std::size_t>(maxTextLength)) illegalCall();
    length += piece.bytes.size();
    int resultRoom = roomFor(static_cast<int>(length));
    require(held + piece.room() + resultRoom);
    held = resultRoom;
  }
  TextValue result(length, ' ');  // its room, `held`, was found to fit
  std::uint8_t* out = result.writableBytes().data();
  for (const TextPiece& piece : pieces) {
    if (piece.bytes.empty()) continue;  // an empty part may have no bytes to point at
    std::memcpy(out, piece.bytes.data(), piece.bytes.size());
    out += piece.bytes.size();
  }
  return result;
}

void assignMiddleBytes(TextValue& variable, const TextValue& t, std::int16_t position,
                       std::int16_t count) {
  variable.assign(middlePart(t.view(), position, count));
}

void appendText(TextValue& variable, const TextValue& tail) {
  if (variable.view().size() + tail.view().size() > static_cast<std::size_t>(maxTextLength)) {
    illegalCall();
  }
  variable.append(tail.view());
}

TextValue oneByteText(int code) {
  if (code < 0 || code > 255) illegalCall();
  return TextValue(1, static_cast<std::uint8_t>(code));
}

int firstByteCode(TextArg t) {
  if (t.view().empty()) illegalCall();
  return static_cast<unsigned char>(t.view().front());
}

TextValue repeatByte(std::int16_t count, TextArg pattern) {
  std::uint8_t byte = repeatedByte(count, pattern.view());
  TextValue result(static_cast<std::size_t>(count), byte);
  pattern.release();
  return result;
}

void assignRepeatByte(TextValue& variable, std::int16_t count, TextArg pattern) {
  std::uint8_t byte = repeatedByte(count, pattern.view());
  variable.assign(static_cast<std::size_t>(count), byte);
}

TextValue upperCase(TextArg t) {
  TextValue result(t.view());
  for (std::uint8_t& byte : result.writableBytes()) {
    byte = static_cast<std::uint8_t>(upperCased(static_cast<char>(byte)));
  }
  t.release();
  return result;
}

TextValue textFromMemory(std::span<const std::uint8_t> area) {
  return TextValue(std::string_view(reinterpret_cast<const char*>(area.data()), area.size()));
}

}  // namespace kalmirox::text

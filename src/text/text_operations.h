// The text operations. Positions count from 1. Counts and positions are 16-bit
// signed. Each operation makes its result while its operands still exist; failure
// 14 when that room does not fit, failure 5 for an argument out of range.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "text/text_value.h"

namespace kalmirox::text {

// The upper-case form of a byte: only the 26 letters a to z change.
constexpr char upperCased(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The variable gets a copy of `value` (an intermediate is taken over instead);
// its old value is released only after the new one exists.
void assignText(TextValue& variable, TextArg value);
// a followed by b; failure 5 when longer than 32767 bytes (tested before any room is sought).
TextValue concatText(TextArg a, TextArg b);
bool textEquals(TextArg a, TextArg b);
// Position of the first occurrence of p in t, 0 when none; 0 for an empty t, 1 for
// an empty p in a non-empty t.
std::int16_t findText(TextArg t, TextArg p);
TextValue leftmostBytes(TextArg t, std::int16_t count);
TextValue rightmostBytes(TextArg t, std::int16_t count);
TextValue middleBytes(TextArg t, std::int16_t position, std::int16_t count);
// assignText(variable, middleBytes(t, position, count)) and
// assignText(variable, repeatByte(count, pattern)) in one step each: the same
// checks, the same room at every moment (the new value's beside the old one's),
// but the variable's buffer is reused instead of an intermediate being made.
// For the record listing's per-field and per-record texts, and the memo listing's
// text before its end mark.
void assignMiddleBytes(TextValue& variable, const TextValue& t, std::int16_t position,
                       std::int16_t count);
void assignRepeatByte(TextValue& variable, std::int16_t count, TextArg pattern);
// assignText(variable, concatText(variable, tail)) in one step: the same checks and
// the same room at every moment, the new value made in the variable's own buffer.
// For the memo listing's gathered text.
void appendText(TextValue& variable, const TextValue& tail);

// One operand of a chain of concatenations: a text written into the tool, which
// takes no room, or an intermediate made for the chain (a part of a held text),
// whose room counts from its turn in the chain until the step that consumes it.
struct TextPiece {
  // A literal is a piece as it stands (NOLINTs: implicit by design).
  TextPiece(std::string_view literal) noexcept  // NOLINT(google-explicit-constructor)
      : bytes(literal) {}
  TextPiece(const char* literal) noexcept  // NOLINT(google-explicit-constructor)
      : bytes(literal) {}
  static TextPiece intermediate(std::string_view bytes) noexcept {
    TextPiece piece(bytes);
    piece.isIntermediate = true;
    return piece;
  }
  int room() const { return isIntermediate ? roomFor(static_cast<int>(bytes.size())) : 0; }

  std::string_view bytes;
  bool isIntermediate = false;
};
// middleBytes(t, position, count) as a piece of a chain; its checks come now.
TextPiece middlePiece(const TextValue& t, std::int16_t position, std::int16_t count);
// concatText(...concatText(concatText(p1, p2), p3)..., pn), made from the left in
// one step: the same checks and the same room at every moment as that chain of
// intermediates, but the result is built once. REQUIRES: at least two pieces.
TextValue concatPieces(std::span<const TextPiece> pieces);

// The length of a chain's piece, and whether it is an intermediate (it takes room).
struct PieceShape {
  int length = 0;
  bool intermediate = false;
};
// The most room concatPieces of pieces of these shapes holds beside what exists,
// at the step that holds the most: the running result, the next piece and the
// next result at once (the first piece alone before them).
constexpr int concatPeakRoom(std::span<const PieceShape> pieces) {
  auto room = [](const PieceShape& piece) {
    return piece.intermediate ? roomFor(piece.length) : 0;
  };
  int length = pieces.front().length;
  int held = room(pieces.front());
  int peak = held;
  for (const PieceShape& piece : pieces.subspan(1)) {
    length += piece.length;
    const int resultRoom = roomFor(length);
    peak = held + room(piece) + resultRoom > peak ? held + room(piece) + resultRoom : peak;
    held = resultRoom;
  }
  return peak;
}

inline std::int16_t textLength(TextArg t) { return t.length(); }
TextValue oneByteText(int code);
int firstByteCode(TextArg t);
TextValue repeatByte(std::int16_t count, TextArg pattern);
TextValue upperCase(TextArg t);
TextValue textFromMemory(std::span<const std::uint8_t> area);

}  // namespace kalmirox::text

// Text values, the one store that holds them, the text operations, and the
// numbers read from texts and written as texts.
//
// TextStore accounting: the room in use is the sum, over every non-empty text that
// exists, of its length plus 2 rounded up to even, plus the room of the open-file
// entries, and it never exceeds the capacity. The empty text takes none.
//
// A TextValue owns its bytes (value semantics: copying makes a new text, which
// takes room). A text exists from the moment it is made until its owner is
// destroyed or given another value. Texts written into the tool (labels,
// templates, messages) are plain string views and take no room.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "failure/failure.h"

namespace kalmirox::text {

// Longest text: a length is a 16-bit signed count that is never negative.
constexpr std::int16_t maxTextLength = 32767;
// Capacity of the store, in bytes of room.
constexpr int textStoreCapacity = 59658;

// The upper-case form of a byte: only the 26 letters a to z change.
constexpr char upperCased(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Room a text of `length` bytes takes: length + 2 rounded up to even; none when empty.
constexpr int roomFor(int length) { return length == 0 ? 0 : (length + 3) & ~1; }

// The room bookkeeping of all texts of a run. Free room is always usable as a
// whole, so only the sum in use matters.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  int used() const { return used_; }
  int free() const { return textStoreCapacity - used_; }
  // Takes `room` for a new text; failure 14 when it does not fit beside what exists.
  void takeForText(int room) {
    if (room > free()) [[unlikely]] {
      run::raiseFailure(run::FailureCode::outOfStringSpace);
    }
    used_ += room;
  }
  // Takes `room` for something that is not a text; false (nothing taken) when it does not fit.
  bool tryTake(int room) {
    if (room > free()) return false;
    used_ += room;
    return true;
  }
  void give(int room) noexcept { used_ -= room; }

 private:
  int used_ = 0;
};

namespace detail {
extern TextStore* activeStore;  // the run's, installed by RunState
}
inline TextStore& theStore() { return *detail::activeStore; }

// A byte string of 0 to 32767 bytes; every byte value may occur.
class TextValue {
 public:
  TextValue() noexcept = default;
  // A new text holding `bytes`; failure 14 when its room does not fit.
  // REQUIRES: bytes.size() <= maxTextLength.
  explicit TextValue(std::string_view bytes) : bytes_((take(bytes.size()), bytes)) {}
  // A new text of `length` copies of `byte`.
  TextValue(std::size_t length, std::uint8_t byte)
      : bytes_((take(length), length), static_cast<char>(byte)) {}
  // A new text of the bytes of a followed by the bytes of b.
  // REQUIRES: a.size() + b.size() <= maxTextLength.
  TextValue(std::string_view a, std::string_view b) {
    take(a.size() + b.size());
    bytes_.reserve(a.size() + b.size());
    bytes_.append(a).append(b);
  }

  // A copy is a new text and takes room of its own.
  TextValue(const TextValue& other) : TextValue(other.view()) {}
  // Taking a text over moves its room with it; the source becomes empty.
  TextValue(TextValue&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}
  // Assignment makes the new value before it releases the old one, so for a
  // moment both take room.
  TextValue& operator=(const TextValue& other) {
    assign(other.view());
    return *this;
  }
  TextValue& operator=(TextValue&& other) noexcept {
    if (this != &other) {
      int oldRoom = room();
      bytes_.swap(other.bytes_);
      other.bytes_.clear();
      theStore().give(oldRoom);
    }
    return *this;
  }
  ~TextValue() { theStore().give(room()); }

  // The variable's new value is a copy of `bytes` (which may lie in the old value).
  // The room of the new value is taken while the old one still exists; the old
  // value's buffer is reused, so a text replaced by one of like length costs no
  // allocation.
  void assign(std::string_view bytes) {
    replaceBytes(bytes.size(), [bytes](std::string& b) { b.assign(bytes.data(), bytes.size()); });
  }
  // The same, with `length` copies of `byte`.
  void assign(std::size_t length, std::uint8_t byte) {
    replaceBytes(length,
                 [length, byte](std::string& b) { b.assign(length, static_cast<char>(byte)); });
  }

  // The variable's new value is its old one followed by `tail` (which may lie in the
  // old value); its room is taken while the old value still exists.
  // REQUIRES: length() + tail.size() <= maxTextLength.
  void append(std::string_view tail) {
    replaceBytes(bytes_.size() + tail.size(), [tail](std::string& b) { b.append(tail); });
  }

  // Replaces the value by the bytes `rewrite` makes over the old ones, from the
  // front; it returns their count, at most the old length. The new value's room is
  // then taken while the old one is still counted, as for any assignment: a refusal
  // ends the run, which needs the old value no more.
  template <class Rewrite>
  void rewriteInPlace(Rewrite rewrite) {
    std::size_t length = rewrite(writableBytes());
    replaceBytes(length, [length](std::string& b) { b.resize(length); });
  }

  std::int16_t length() const { return static_cast<std::int16_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  std::string_view view() const { return bytes_; }
  // The bytes, to be filled in place (a read into the text); the length stays.
  std::span<std::uint8_t> writableBytes() {
    return {reinterpret_cast<std::uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  static void take(std::size_t length) {
    theStore().takeForText(roomFor(static_cast<int>(length)));
  }
  // Every change of the value in place: the room of its new `length` bytes is
  // taken while the old value is still counted, `change` makes them in the buffer,
  // and only then is the old value's room given back.
  template <class Change>
  void replaceBytes(std::size_t length, Change change) {
    int oldRoom = room();
    take(length);
    change(bytes_);
    theStore().give(oldRoom);
  }
  int room() const { return roomFor(static_cast<int>(bytes_.size())); }
  std::string bytes_;
};

// An operand of a text operation: a text that a variable holds or a text written
// into the tool, borrowed; or an intermediate result, which the operation consumes:
// it releases the intermediate's room as soon as its own result exists (the
// intermediate itself, a temporary of the calling expression, is then empty).
// It belongs to one call and refers to what it was made from, which outlives the
// call: it can be handed on, never copied.
class TextArg {
 public:
  TextArg(const TextValue& held) noexcept : view_(held.view()) {}  // NOLINT: implicit by design
  TextArg(TextValue&& intermediate) noexcept                       // NOLINT
      : view_(intermediate.view()), intermediate_(&intermediate) {}
  TextArg(std::string_view literal) noexcept : view_(literal) {}  // NOLINT
  TextArg(const char* literal) noexcept : view_(literal) {}       // NOLINT
  // Handing an operand on (to the operation that consumes it) hands on what it consumes.
  TextArg(TextArg&& other) noexcept
      : view_(std::exchange(other.view_, {})),
        intermediate_(std::exchange(other.intermediate_, nullptr)) {}
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  TextArg& operator=(TextArg&&) = delete;

  std::string_view view() const { return view_; }
  std::int16_t length() const { return static_cast<std::int16_t>(view_.size()); }
  // Releases an intermediate; the view is gone with it.
  void release() noexcept {
    if (intermediate_ != nullptr) *std::exchange(intermediate_, nullptr) = TextValue();
    view_ = {};
  }
  // The intermediate, handed on whole (assignText takes it over).
  bool ownsIntermediate() const { return intermediate_ != nullptr; }
  TextValue takeIntermediate() noexcept {
    view_ = {};
    return std::move(*std::exchange(intermediate_, nullptr));
  }

 private:
  std::string_view view_;
  TextValue* intermediate_ = nullptr;
};

// ---- text operations ----------------------------------------------------------
// Positions count from 1. Counts and positions are 16-bit signed. Each operation
// makes its result while its operands still exist; failure 14 when that room does
// not fit, failure 5 for an argument out of range.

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
  TextPiece(std::string_view literal) noexcept : bytes(literal) {}  // NOLINT: implicit by design
  TextPiece(const char* literal) noexcept : bytes(literal) {}       // NOLINT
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

inline std::int16_t textLength(TextArg t) { return t.length(); }
TextValue oneByteText(int code);
int firstByteCode(TextArg t);
TextValue repeatByte(std::int16_t count, TextArg pattern);
TextValue upperCase(TextArg t);
TextValue textFromMemory(std::span<const std::uint8_t> area);

// ---- reading numbers from texts ---------------------------------------------

// The number at the front of the text as a double. A text that holds no number
// reads as 0. Failure 6 for a magnitude of the largest finite double or more,
// failure 13 for a "%" or "&" type suffix that the number does not meet.
double readNumber(TextArg text);
// x rounded to the nearest integer, halves to even; failure 6 outside the 32-bit range.
std::int32_t toInteger32(double x);
// -1, 0 or 1 as a is less than, equal to or greater than b.
int compareInteger32(std::int32_t a, std::int32_t b);
// The low 32 bits of a * b, as a signed value. Never fails.
std::int32_t multiplyInteger32(std::int32_t a, std::int32_t b);
// 10 raised to e; exact for the whole numbers 0 to 9.
double powerOfTen(double e);

// ---- writing numbers as texts ---------------------------------------------------

// A number's text: a sign position ("-" or a blank) and its body. Not a store text:
// it lives only while the console writes it.
struct NumberText {
  std::array<char, 32> bytes{};
  std::uint8_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};

// The decimal digits of a number: |value| = digits * 10^exponent.
struct DecimalDigits {
  bool negative = false;
  std::array<char, 16> digits{};  // ASCII "0" to "9", `count` of them
  std::uint8_t count = 0;
  std::int16_t exponent = 0;
  std::string_view view() const { return {digits.data(), count}; }
};

NumberText formatInteger(std::int32_t value);  // 16-bit values take the same form
NumberText formatDouble(double value);
DecimalDigits decimalDigits(std::int32_t value);
DecimalDigits decimalDigits(double value);
// The digits rounded to `keep` significant digits, a half away from zero.
DecimalDigits roundDigits(const DecimalDigits& digits, int keep);

}  // namespace kalmirox::text

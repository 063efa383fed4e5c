// Text values: byte strings of 0 to 32767 bytes, each holding its room in the
// store (text_store.h), and the operands that text operations take.
//
// A TextValue owns its bytes (value semantics: copying makes a new text, which
// takes room). A text exists from the moment it is made until its owner is
// destroyed or given another value. Texts written into the tool (labels,
// templates, messages) are plain string views and take no room.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "text/text_store.h"

namespace kalmirox::text {

// Longest text: a length is a 16-bit signed count that is never negative.
constexpr std::int16_t maxTextLength = 32767;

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

  // The variable's new value is its first `length` bytes, followed by NUL bytes
  // where it grows; its room is taken while the old value still exists. For a
  // variable whose bytes no one reads again before it is given another value, but
  // whose room counts until then (the memo listing's texts, listing/memo_printer.h):
  // only the bytes it gains are written. REQUIRES: length <= maxTextLength.
  void resize(std::size_t length) {
    replaceBytes(length, [length](std::string& b) { b.resize(length); });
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
  // Every text converts to an operand as it stands (NOLINTs: implicit by design).
  TextArg(const TextValue& held) noexcept  // NOLINT(google-explicit-constructor)
      : view_(held.view()) {}
  TextArg(TextValue&& intermediate) noexcept  // NOLINT(google-explicit-constructor)
      : view_(intermediate.view()), intermediate_(&intermediate) {}
  TextArg(std::string_view literal) noexcept  // NOLINT(google-explicit-constructor)
      : view_(literal) {}
  TextArg(const char* literal) noexcept  // NOLINT(google-explicit-constructor)
      : view_(literal) {}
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

}  // namespace kalmirox::text

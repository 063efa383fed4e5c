// A picture template lays out one output line of fixed shape: the template text
// holds fields and literal bytes, and the items of one output statement fill the
// fields in turn.
//
// Field kinds: a text field is a backslash, zero or more blanks and a backslash (as
// wide as that stretch, both backslashes included); a digit field is a run of "#"
// (one position each, for a digit or a minus sign). Every other byte is a literal,
// written when the scan reaches it.
//
// The engine writes its bytes to `out` as it goes (the console hands it its byte
// writer), so the literal bytes before a refused field are written before the failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "text/text.h"

namespace kalmirox::console {

class PictureTemplate {
 public:
  // Makes `templateText` the active template. Its copy is a text in the store and
  // stays there until the next template is begun.
  void begin(text::TextArg templateText);
  bool active() const { return active_; }
  // The line end of the statement ends the template.
  void end() { active_ = false; }

  // Fills the next field with a text (failure 13 unless it is a text field).
  void fillText(std::string_view item, ByteSink& out);
  // Fills the next field with a number (failure 13 unless it is a digit field).
  void fillNumber(const text::DecimalDigits& item, ByteSink& out);

 private:
  enum class FieldKind : std::uint8_t { none, text, digits };
  struct Field {
    FieldKind kind = FieldKind::none;
    int width = 0;
  };

  // Writes literal bytes from the scan position up to the next field, which then
  // waits, or up to the end, where the scan position goes back to the start.
  void scan(ByteSink& out);
  // The field that waits for the arriving item of `kind`, after the checks.
  Field takeField(FieldKind kind, ByteSink& out);

  text::TextValue copy_;
  std::size_t scanOffset_ = 0;
  Field waiting_;
  bool active_ = false;
};

}  // namespace kalmirox::console

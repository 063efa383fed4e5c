#include "console/screen/screen_painter.h"

#include <algorithm>
#include <charconv>

#include "text/text.h"

namespace kalmirox::console {
namespace {

// Collected output that is written even before the next flush, so that a long
// listing reaches the terminal as it is made.
constexpr std::size_t streamingBytes = 32 * 1024;

void appendNumber(std::string& out, int value) {
  char digits[12];
  auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, result.ptr);
}

}  // namespace

ScreenPainter::ScreenPainter(ByteSink& terminal, int screenRows, int columns)
    : terminal_(terminal),
      windowRows_(std::max(screenRows, 2) - 1),
      columns_(std::clamp(columns, 1, lineWidth)) {
  buffer_.reserve(streamingBytes + 256);
}

ScreenPosition ScreenPainter::shownPlace(ScreenPosition cursor) const {
  return {cursor.row, std::min(cursor.column, columns_)};
}

// Auto-wrap off, the text window as scroll region (which homes the cursor).
void ScreenPainter::takeOver() {
  buffer_ += "\x1b[?7l\x1b[1;";
  appendNumber(buffer_, windowRows_);
  buffer_ += 'r';
  atKnown_ = false;
}

void ScreenPainter::begin(ScreenPosition cursor, bool scrollFirst) {
  takeOver();
  if (scrollFirst) {
    appendPosition({windowRows_, 1});
    buffer_ += "\r\n";
  }
  moveTo(shownPlace(cursor));  // the place is not known yet: a CUP
}

void ScreenPainter::appendPosition(ScreenPosition target) {
  buffer_ += "\x1b[";
  appendNumber(buffer_, target.row);
  buffer_ += ';';
  appendNumber(buffer_, target.column);
  buffer_ += 'H';
}

// The shortest way there that the painter knows: nothing, CR, CR LF or CUP.
void ScreenPainter::moveTo(ScreenPosition target) {
  if (atKnown_ && columnKnown_ && at_ == target) return;
  if (atKnown_ && target.column == 1 && target.row == at_.row) {
    buffer_ += '\r';
  } else if (atKnown_ && target.column == 1 && target.row == at_.row + 1) {
    buffer_ += "\r\n";  // not on the window's bottom row, so no scrolling
  } else {
    appendPosition(target);
  }
  at_ = target;
  atKnown_ = columnKnown_ = true;
}

void ScreenPainter::cellPut(ScreenPosition at, std::uint8_t byte) {
  moveTo(at);
  buffer_ += text::glyphUtf8(byte);
  // After the cell in column W the cursor stays there on a terminal W columns
  // wide and moves on to column W + 1 of a wider one: only its row is sure.
  ++at_.column;
  columnKnown_ = at.column < columns_;
  if (buffer_.size() >= streamingBytes) writeCollected();
}

void ScreenPainter::scrolledUp() {
  if (!atKnown_ || at_.row != windowRows_) appendPosition({windowRows_, 1});
  buffer_ += "\r\n";
  at_ = {windowRows_, 1};
  atKnown_ = columnKnown_ = true;
}

void ScreenPainter::blankRow(int row) {
  appendPosition({row, 1});
  buffer_ += "\x1b[";
  appendNumber(buffer_, columns_);
  buffer_ += 'X';
}

void ScreenPainter::cleared() {
  for (int row = 1; row <= windowRows_; ++row) blankRow(row);
  at_ = {windowRows_, 1};
  atKnown_ = columnKnown_ = true;
}

void ScreenPainter::bellRung() { buffer_ += '\a'; }

void ScreenPainter::setCursorShape(CursorShape shape) {
  shape_ = shape;
  switch (shape) {
    case CursorShape::hidden:
      buffer_ += "\x1b[?25l";
      hidden_ = true;
      return;
    case CursorShape::underline:
      buffer_ += "\x1b[3 q\x1b[?25h";
      break;
    case CursorShape::halfBlock:
      buffer_ += "\x1b[1 q\x1b[?25h";
      break;
  }
  hidden_ = false;
  shapeChanged_ = true;
}

void ScreenPainter::flush(ScreenPosition cursor) {
  if (ended_) return;
  moveTo(shownPlace(cursor));
  writeCollected();
}

void ScreenPainter::repaint(const ScreenModel& model) {
  if (ended_) return;
  buffer_.clear();
  const bool resized = windowRows_ != model.windowRows() || columns_ != model.columns();
  windowRows_ = model.windowRows();
  columns_ = model.columns();
  takeOver();
  // After a change of size the terminal may have moved a row of the window, or
  // bytes painted for the old size, onto its new last row: that row is blanked too.
  if (resized) blankRow(windowRows_ + 1);
  for (int row = 1; row <= windowRows_; ++row) {
    blankRow(row);
    // The blanks and NUL cells at the row's end show as the blanking left them
    // (a row of them puts no cell: npos + 1 is 0).
    const std::string cells = model.rowBytes(row);
    const std::size_t shown = cells.find_last_not_of(std::string_view("\0 ", 2)) + 1;
    for (std::size_t at = 0; at < shown; ++at) {
      buffer_ += text::glyphUtf8(static_cast<std::uint8_t>(cells[at]));
    }
  }
  atKnown_ = false;  // after a row's last cell its column is not sure (see cellPut)
  if (shape_) setCursorShape(*shape_);
  flush(model.cursor());
}

void ScreenPainter::end() {
  if (ended_) return;
  buffer_ += release_sequence::modes;
  if (hidden_) buffer_ += release_sequence::showCursor;
  if (shapeChanged_) buffer_ += release_sequence::defaultShape;
  writeCollected();
  ended_ = true;
}

void ScreenPainter::writeCollected() {
  if (!buffer_.empty() && !ended_) terminal_.write(buffer_);
  buffer_.clear();
}

}  // namespace kalmirox::console

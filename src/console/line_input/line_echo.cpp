#include "console/line_input/line_echo.h"

#include <algorithm>

namespace kalmirox::console {

LineEcho::LineEcho(Console& console) : console_(console), screen_(console.typedLineScreen()) {
  if (screen_ == nullptr) return;
  start_ = screen_->cursor();
  startScrolled_ = screen_->scrolledRows();
  width_ = screen_->columns();
}

bool LineEcho::followWidth(const LineState& state) {
  if (screen_ == nullptr || screen_->columns() == width_) return false;
  const ScreenPosition laidOut = start();
  blankLayout(laidOut, shownLength_, width_);
  width_ = screen_->columns();
  start_ = {laidOut.row, std::min(laidOut.column, width_ + 1)};
  startScrolled_ = screen_->scrolledRows();
  shownLength_ = 0;
  rewrite(state, 0);
  placeCursor(state, state.cursor);
  return true;
}

// The line's cells lie in runs, one per row; the screen kept each row's first W
// cells, so a run is blanked up to the screen's width.
void LineEcho::blankLayout(ScreenPosition from, int length, int width) {
  const int shownWidth = screen_->columns();
  for (int offset = 0; offset < length;) {
    const ScreenPosition cell = cellOf(from, offset, width);
    const int run = std::min(length - offset, width - cell.column + 1);
    offset += run;
    if (cell.row < 1 || cell.row > screen_->windowRows() || cell.column > shownWidth) continue;
    screen_->moveCursor(cell);
    for (int column = cell.column; column < cell.column + run && column <= shownWidth; ++column) {
      console_.writeByte(' ');
    }
  }
}

ScreenPosition LineEcho::start() const {
  // Writing a long line can scroll the window: a start recorded at row 24 is at row 22 after two
  // more scrolled rows, and may drop below 1.
  auto scrolled = static_cast<int>(screen_->scrolledRows() - startScrolled_);
  return {start_.row - scrolled, start_.column};
}

void LineEcho::show(const LineState& state, const LineChange& change) {
  if (change.firstChanged != LineChange::unchanged) rewrite(state, change.firstChanged);
  placeCursor(state, state.cursor);
  for (int i = 0; i < change.beeps; ++i) console_.writeBell();
}

void LineEcho::rewrite(const LineState& state, int from) {
  int length = static_cast<int>(state.line.size());
  if (screen_ != nullptr) {
    ScreenPosition lineStart = start();
    // With the start at row -1, column 11 and 80 columns, this gives 2 * 80 - 10 = 150, the
    // character now at row 1, column 1.
    int visible = firstVisibleOffset(lineStart, screen_->columns());
    if (from < visible) {
      from = visible;  // what scrolled off the top cannot be rewritten
      screen_->moveCursor({1, 1});
    } else {
      screen_->moveCursor(writePlace(lineStart, from, screen_->columns()));
    }
  }
  for (int i = from; i < length; ++i) {
    console_.writeByte(static_cast<std::uint8_t>(state.line[static_cast<std::size_t>(i)]));
  }
  // When a line of 10 shrinks to 7, offsets 7 to 9 are overwritten with blanks.
  for (int i = std::max(from, length); i < shownLength_; ++i) console_.writeByte(' ');
  shownLength_ = length;
}

ScreenPosition LineEcho::placeOf(const LineState& state, int cursor) const {
  if (screen_ == nullptr) return start_;
  return insideWindow(
      cursorPlace(start(), cursor, static_cast<int>(state.line.size()), screen_->columns()));
}

void LineEcho::placeCursor(const LineState& state, int cursor) {
  moveCursor(placeOf(state, cursor));
}

void LineEcho::moveCursor(ScreenPosition place) {
  if (screen_ != nullptr) screen_->moveCursor(place);
}

void LineEcho::showWaitingCursor(bool insertMode) {
  if (screen_ != nullptr) {
    screen_->setCursorShape(insertMode ? CursorShape::halfBlock : CursorShape::underline);
  }
}

void LineEcho::hideCursor() {
  if (screen_ != nullptr) screen_->setCursorShape(CursorShape::hidden);
}

}  // namespace kalmirox::console

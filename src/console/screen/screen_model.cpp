/*
 * Bytes come in through putByte or putHostByte and end as a stored cell, a cursor move or a line
 * feed. Printed bytes from both pass through putCell, which settles a pending line wrap first.
 * Cells lie in a ring of rows, so every access goes through cellIndex, and scrolling only blanks
 * one row and advances firstRow_. A resize rebuilds the ring with row 1 stored first.
 */
#include "console/screen/screen_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kalmirox::console {

ScreenModel::ScreenModel(int screenRows, ScreenPosition terminalCursor, int columns)
    : windowRows_(std::max(screenRows, 2) - 1),
      columns_(std::clamp(columns, 1, lineWidth)),
      cells_(static_cast<std::size_t>(windowRows_) * static_cast<std::size_t>(columns_), 0) {
  // Tested before clamping, which would pull the row into the window and hide that a scroll was
  // due.
  if (terminalCursor.row > windowRows_) {
    scrolledAtStart_ = true;  // the rows are all still blank in the model
    terminalCursor.row = windowRows_;
  }
  cursor_ = clamped(terminalCursor);
}

ScreenPosition ScreenModel::clamped(ScreenPosition position) const {
  return {std::clamp(position.row, 1, windowRows_),
          std::clamp(position.column, 1, fullLineColumn())};
}

std::size_t ScreenModel::cellIndex(ScreenPosition at) const {
  // With 24 window rows of 80 columns and firstRow_ 3, row 23 column 5 is stored in row (3 + 23 -
  // 1) % 24 = 1, at index 84. Column W + 1 has no cell of its own.
  int stored = (firstRow_ + at.row - 1) % windowRows_;
  return static_cast<std::size_t>(stored * columns_ + at.column - 1);
}

std::uint8_t ScreenModel::cell(ScreenPosition at) const { return cells_[cellIndex(at)]; }

std::string ScreenModel::rowBytes(int row) const {
  std::string bytes(static_cast<std::size_t>(columns_), '\0');
  for (int column = 1; column <= columns_; ++column) {
    bytes[static_cast<std::size_t>(column - 1)] = static_cast<char>(cell({row, column}));
  }
  return bytes;
}

void ScreenModel::putByte(std::uint8_t byte, bool asGlyph) {
  if (asGlyph && byte < 32 && byte != 13) {
    putCell(byte);
    return;
  }
  switch (byte) {
    case 7:
      if (observer_ != nullptr) observer_->bellRung();
      return;
    case 9:
      tab();
      return;
    case 10:
    case 13:
      newLine();
      return;
    case 11:
      cursor_ = {1, 1};
      return;
    case 12:
      clear();
      cursor_ = {1, 1};
      return;
    case 28:
      cursorRight();
      return;
    case 29:
      cursorLeft();
      return;
    case 30:
      cursor_.row = std::max(cursor_.row - 1, 1);
      return;
    case 31:
      cursor_.row = std::min(cursor_.row + 1, windowRows_);
      return;
    default:
      putCell(byte);
      return;
  }
}

void ScreenModel::putHostByte(std::uint8_t byte) {
  switch (byte) {
    case 13:
      cursor_.column = 1;
      return;
    case 10:
      lineFeed();
      return;
    default:
      putCell(byte);
      return;
  }
}

void ScreenModel::putCell(std::uint8_t byte) {
  // The wrap waits for the next cell, so filling the bottom row's last column does not scroll yet.
  if (cursor_.column == fullLineColumn()) newLine();
  cells_[cellIndex(cursor_)] = byte;
  if (observer_ != nullptr) observer_->cellPut(cursor_, byte);
  ++cursor_.column;
}

void ScreenModel::newLine() {
  lineFeed();
  cursor_.column = 1;
}

void ScreenModel::lineFeed() {
  if (cursor_.row == windowRows_) {
    scrollUp();
  } else {
    ++cursor_.row;
  }
}

void ScreenModel::moveCursor(ScreenPosition position) { cursor_ = clamped(position); }

int ScreenModel::lowestRowInUse() const {
  for (int row = windowRows_; row > cursor_.row; --row) {
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex({row, 1}));
    // Only 0 counts as unused; a written blank (32) keeps its row in use.
    if (std::any_of(first, first + columns_, [](std::uint8_t cell) { return cell != 0; })) {
      return row;
    }
  }
  return cursor_.row;
}

bool ScreenModel::resize(int screenRows, int columns) {
  const int rows = std::max(screenRows, 2) - 1;
  const int width = std::clamp(columns, 1, lineWidth);
  if (rows == windowRows_ && width == columns_) return false;
  // With row 20 the lowest in use and a new window of 10 rows, 10 rows are lost and old row 11
  // becomes row 1.
  const int lost = std::max(lowestRowInUse() - rows, 0);
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width),
                                  0);
  const int kept = std::min(width, columns_);
  for (int row = 1; row <= rows && row + lost <= windowRows_; ++row) {
    const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex({row + lost, 1}));
    std::copy_n(from, kept, cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * width));
  }
  // Replaced only after the copy, because cellIndex finds the old rows through the old firstRow_,
  // windowRows_ and columns_.
  cells_ = std::move(cells);
  firstRow_ = 0;
  windowRows_ = rows;
  columns_ = width;
  scrolledRows_ += lost;
  cursor_ = clamped({cursor_.row - lost, cursor_.column});
  return true;
}

// Blanks as character cells, at least one, up to the next tab stop: 9, 17, 25, ...
// short of W, or the full-line state.
void ScreenModel::tab() {
  // Writes before testing, so a tab at column 9 moves on to 17, and one in the full-line state
  // wraps and ends at column 9 of the next row.
  do {
    putCell(' ');
  } while (cursor_.column != fullLineColumn() && cursor_.column % 8 != 1);
}

// The full-line state moves like the column W it shows on.
void ScreenModel::cursorRight() {
  if (cursor_.column < columns_) {
    ++cursor_.column;
  } else if (cursor_.row < windowRows_) {
    cursor_ = {cursor_.row + 1, 1};
  } else {
    cursor_.column = columns_;
  }
}

void ScreenModel::cursorLeft() {
  // From the full-line state at W = 80 the cursor goes to column 79, as it would from 80.
  int column = std::min(cursor_.column, columns_);
  if (column > 1) {
    cursor_.column = column - 1;
  } else if (cursor_.row > 1) {
    cursor_ = {cursor_.row - 1, columns_};
  } else {
    cursor_.column = 1;
  }
}

void ScreenModel::scrollUp() {
  auto width = static_cast<std::size_t>(columns_);
  // The old top row is blanked before firstRow_ moves on, since the same storage then serves as
  // the bottom row.
  std::memset(cells_.data() + static_cast<std::size_t>(firstRow_) * width, 0, width);
  firstRow_ = (firstRow_ + 1) % windowRows_;
  ++scrolledRows_;
  if (observer_ != nullptr) observer_->scrolledUp();
}

void ScreenModel::clear() {
  std::fill(cells_.begin(), cells_.end(), 0);
  firstRow_ = 0;
  if (observer_ != nullptr) observer_->cleared();
}

}  // namespace kalmirox::console

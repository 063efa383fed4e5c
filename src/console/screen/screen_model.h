// The screen of the screen route as plain data: the cells of the text window, the
// cursor, and the byte table that turns every byte written into character cells,
// cursor moves, new lines and scrolling. No terminal is involved; a painter
// (screen_painter.h) mirrors the model onto one, told of each change that it
// cannot see in the cursor alone through an Observer.
//
// Invariants:
//   1. The text window is W = columns() columns (80, or fewer on a narrower
//      terminal) by windowRows() = R - 1 >= 1 rows. Row R, the screen's last, lies
//      outside it: the model neither keeps nor touches it.
//   2. 1 <= cursor().row <= windowRows() and 1 <= cursor().column <= W + 1. Column
//      W + 1 is the full-line state: the row's last cell has been written, the
//      cursor shows on column W, and the next cell goes to column 1 of the next row.
//   3. Every cell holds one byte, shown as its code page 437 glyph; a cell the run
//      has not written holds 0, a blank (the terminal may still show older text
//      there, which the run never reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_surface.h"

namespace kalmirox::console {

class ScreenModel {
 public:
  // The changes a painter cannot derive from the cursor's position, in the order
  // they happen.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The byte went into the cell at `at` (column 1..W).
    virtual void cellPut(ScreenPosition at, std::uint8_t byte) = 0;
    // The window's rows moved up by one: row 1 is lost, the bottom row is blank.
    virtual void scrolledUp() = 0;
    // Every cell of the window became blank.
    virtual void cleared() = 0;
    virtual void bellRung() = 0;
  };

  // A screen of `screenRows` rows (R, at least 2; fewer count as 2) and `columns`
  // columns (W, 1 to lineWidth; outside that range brought to its nearest end),
  // with the cursor where the terminal's cursor stands. On row R or below it, the
  // window first scrolls up by one row and the cursor goes to row R - 1, same
  // column. Positions outside the screen are brought to its nearest edge; a
  // column past W counts as the full-line state.
  ScreenModel(int screenRows, ScreenPosition terminalCursor, int columns = lineWidth);

  // Tells `observer` (or no one, when null) of the changes from now on.
  void setObserver(Observer* observer) { observer_ = observer; }

  // One byte of the screen route's byte table. With `asGlyph`, every byte below
  // 32 but 13 is a character cell instead of a control.
  void putByte(std::uint8_t byte, bool asGlyph);
  // A byte as the host's own console output shows it, as the failure report
  // and the end of the run write: CR goes to column 1 of the row, LF one row
  // down in the same column (scrolling on the bottom row), and every other byte
  // is a character cell.
  void putHostByte(std::uint8_t byte);

  // Puts the byte into the cell at the cursor, after a new line in the full-line state.
  void putCell(std::uint8_t byte);
  // Column 1 of the next row; on the bottom row the window scrolls up first.
  void newLine();
  // Moves the cursor, brought into the window as the constructor does.
  void moveCursor(ScreenPosition position);
  // Takes a new size of the terminal: `screenRows` rows (R) and `columns` columns
  // (W), brought into range as the constructor does. The rows in use, down to the
  // cursor's row or the lowest row holding a cell, whichever is lower, stay where
  // they are when the new window holds them (a taller window gets blank rows
  // below); otherwise the window scrolls up until the lowest of them is its bottom
  // row, the rows above its new top lost (counted in scrolledRows). Each row keeps
  // its first W cells. The cursor stays on its row; a column past the new W + 1
  // becomes the full-line state, so the next cell goes to the next row and none
  // shown is overwritten. Tells no observer: the window is to be painted whole.
  // Returns whether the size changed.
  bool resize(int screenRows, int columns);

  ScreenPosition cursor() const { return cursor_; }
  int windowRows() const { return windowRows_; }
  int columns() const { return columns_; }
  // How often the window has scrolled up since the start (the start's own scroll excluded).
  long scrolledRows() const { return scrolledRows_; }
  bool scrolledAtStart() const { return scrolledAtStart_; }
  // The byte in the cell at row, column (column 1..W).
  std::uint8_t cell(ScreenPosition at) const;
  // The W bytes of a window row.
  std::string rowBytes(int row) const;

 private:
  ScreenPosition clamped(ScreenPosition position) const;
  // The lowest row in use: the cursor's, or the lowest below it holding a cell.
  int lowestRowInUse() const;
  int fullLineColumn() const { return columns_ + 1; }
  // Where the cell at row, column (column 1..W) is stored in the ring.
  std::size_t cellIndex(ScreenPosition at) const;
  void tab();
  void cursorRight();
  void cursorLeft();
  void lineFeed();
  void scrollUp();
  void clear();

  int windowRows_;
  int columns_;
  ScreenPosition cursor_;
  long scrolledRows_ = 0;
  bool scrolledAtStart_ = false;
  // W bytes per row, the rows kept as a ring so that scrolling moves no cells:
  // window row 1 is stored row `firstRow_`, the rows below it follow, wrapping round.
  std::vector<std::uint8_t> cells_;
  int firstRow_ = 0;
  Observer* observer_ = nullptr;
};

}  // namespace kalmirox::console

// The echo of the typed line: brings the screen up to date with the line editor's
// state after each key.
//
// The line is shown from the place where the input began, right behind the
// caller's prompt, and runs on over whole rows of W cells as the console wraps.
// Every byte goes through the console's byte writer, so its routing decides where
// the echo shows; the screen cursor is moved directly, and only on the screen that
// shows typed lines (none when standard input and output are both redirected).
//
// The arithmetic of places is kept in pure functions of the screen's width W: a
// place is a 1-based row and column, the column up to W + 1 (the full-line state,
// cursor shown on column W).
#pragma once

#include "console/console_state.h"
#include "console/line_input/line_editor.h"

namespace kalmirox::console {

// The cell of the character at `offset` (0-based) of a line shown from `start`. A
// start in the full-line state puts the first character on the next row. The row
// may lie above the window (scrolled off) or below it (not shown yet).
constexpr ScreenPosition cellOf(ScreenPosition start, int offset, int width) {
  int cells = start.column - 1 + offset;  // counted from column 1 of the start row
  return {start.row + cells / width, cells % width + 1};
}

// Where writing the character at `offset` begins: at the start for the first one,
// else right behind the character before it (column W + 1 behind a row's last cell,
// so that the next cell makes the new line, scrolling where it must).
constexpr ScreenPosition writePlace(ScreenPosition start, int offset, int width) {
  if (offset == 0) return start;
  ScreenPosition before = cellOf(start, offset - 1, width);
  return {before.row, before.column + 1};
}

// The cursor's place at position `cursor` of a line of `length` characters: on the
// character under it, or where the next one would be written when it stands behind
// the last.
constexpr ScreenPosition cursorPlace(ScreenPosition start, int cursor, int length, int width) {
  return cursor < length ? cellOf(start, cursor, width) : writePlace(start, cursor, width);
}

// The first offset whose cell lies in the window, when the start of the line has
// scrolled off its top (a window of fewer rows than the line takes); else 0.
constexpr int firstVisibleOffset(ScreenPosition start, int width) {
  if (start.row >= 1) return 0;
  return (1 - start.row) * width - (start.column - 1);
}

// A place brought into the window: above it, the window's first cell.
constexpr ScreenPosition insideWindow(ScreenPosition place) {
  return place.row >= 1 ? place : ScreenPosition{1, 1};
}

// The echo of one input.
class LineEcho {
 public:
  // Records where the input begins: the console's cursor now.
  explicit LineEcho(Console& console);

  // After the screen changed its width (a resize of the terminal, console.h's
  // resumeTerminal): blanks the cells the line showed at the old width, as far as
  // the screen kept them, and lays the whole line out again from its start, moved
  // left to the full-line state when it stood beyond the new width; the cursor goes
  // back to its place. Returns whether it did; nothing while the width is the one
  // the line was laid out at.
  bool followWidth(const LineState& state);
  // After an edit: rewrites the line from the first changed position to its end,
  // blanks the cells of characters that went, puts the cursor back on its place,
  // and sounds the beeps.
  void show(const LineState& state, const LineChange& change);
  // Writes the line from `from` to its end, starting at that character's place,
  // and blanks the cells of characters shown before that the line no longer has.
  void rewrite(const LineState& state, int from);
  // Moves the screen cursor to the place of the line's position `cursor`.
  void placeCursor(const LineState& state, int cursor);
  // The screen cursor's place for the line's position `cursor`, as it stands now.
  ScreenPosition placeOf(const LineState& state, int cursor) const;
  // Moves the screen cursor to `place` (no bytes are written).
  void moveCursor(ScreenPosition place);

  // The cursor while the editor waits for a key: an underline in overwrite mode, a
  // half-height block in insert mode; hidden while a key is processed and after.
  void showWaitingCursor(bool insertMode);
  void hideCursor();

 private:
  // Where the line starts now: scrolling moves the start up by as many rows.
  ScreenPosition start() const;
  // Blanks the screen's cells of the line's first `length` characters laid out
  // from `from` at `width`, where the screen still has them.
  void blankLayout(ScreenPosition from, int length, int width);

  Console& console_;
  ScreenSurface* screen_;   // the screen the typed line shows on; null: it shows nowhere
  ScreenPosition start_;    // the cursor's place when the input began
  long startScrolled_ = 0;  // the screen's scroll count then
  int shownLength_ = 0;     // characters of the line the screen shows, from the start
  int width_ = 0;           // the screen's width W the line is laid out at
};

}  // namespace kalmirox::console

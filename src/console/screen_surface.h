// The screen route's target, as the console and the line echo see it: a text
// screen of W columns and R rows with a cursor. The terminal's screen
// (screen/terminal_screen.h) is the one on this host; tests and the fuzz target hand in
// their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalmirox::console {

// Line width W: the text screen's 80 columns. The fit rule uses it on both routes;
// only the screen of a terminal narrower than that is as wide as the terminal.
constexpr int lineWidth = 80;

// The cursor's look while the tool waits for a key.
enum class CursorShape : std::uint8_t { hidden, underline, halfBlock };

// A place on the screen: 1-based row and column. The column runs to W + 1, the
// full-line state (the row's last cell was written; the next cell goes to the
// start of the next row).
struct ScreenPosition {
  int row = 1;
  int column = 1;
  friend constexpr bool operator==(ScreenPosition, ScreenPosition) = default;
};

// A text screen of W columns and R rows, whose text window is rows 1 to R - 1 (row
// R is never scrolled, cleared or written). W is lineWidth, or the terminal's width
// when that is less.
class ScreenSurface {
 public:
  virtual ~ScreenSurface() = default;
  // One byte of the screen's byte table. With `asGlyph`, a byte below 32 other
  // than 13 is shown as its character cell instead of acting as a control.
  virtual void putByte(std::uint8_t byte, bool asGlyph) = 0;
  virtual ScreenPosition cursor() const = 0;
  // Moves the cursor directly (no bytes are written); the position lies in the text window.
  virtual void moveCursor(ScreenPosition position) = 0;
  // The rows of the text window, R - 1.
  virtual int windowRows() const = 0;
  // W, 1 to lineWidth.
  virtual int columns() const = 0;
  // How many times the text window has scrolled up since the screen was set up.
  virtual long scrolledRows() const = 0;
  virtual void setCursorShape(CursorShape shape) = 0;
  // Makes everything put so far visible.
  virtual void flush() = 0;
  // Takes the terminal's size anew and paints the whole text window again from
  // what the screen holds, with the run's modes set anew, and makes it visible: for
  // a terminal that the run gave back for a while (a stop), whose picture was lost,
  // or whose size changed (then W and R follow it). Nothing before the screen is
  // first used.
  virtual void repaint() = 0;
  // Bytes as the host's own console output shows them (ScreenModel::putHostByte),
  // made visible at once: the failure report, "*Unterbrochen*" and the key prompt,
  // in code page 437, appear as their glyphs.
  virtual void writeHostText(std::string_view bytes) = 0;

  int column() const { return cursor().column; }
};

}  // namespace kalmirox::console

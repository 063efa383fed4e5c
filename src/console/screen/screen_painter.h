// Mirrors the screen model onto a VT100/xterm terminal: the model's changes come
// in as Observer calls and leave as glyphs and control sequences, collected in
// memory and handed to the terminal in one write per flush (or per 32 KiB while
// output streams), so a run of printable cells costs no more than its bytes.
//
// Every sequence the painter sends (ESC is 0x1B, CSI is ESC [):
//   CSI ? 7 l          DECAWM off: the cell in column W does not wrap the cursor
//   CSI 1 ; b r        DECSTBM: scroll region rows 1..b, the text window (b = R - 1);
//                      it also homes the cursor
//   CSI r ; c H        CUP: cursor to row r, column c
//   CR, CR LF          cursor to column 1 / to column 1 of the next row; LF on the
//                      region's bottom row scrolls the text window up by one
//   CSI W X            ECH: blanks the W cells from the cursor (clearing the window
//                      row by row, so that row R and columns past W stay untouched;
//                      row R only after the terminal's size changed)
//   BEL                the bell
//   CSI ? 2 5 l / h    DECTCEM: cursor hidden / shown
//   CSI 3 SP q         DECSCUSR blinking underline (overwrite mode's cursor)
//   CSI 1 SP q         DECSCUSR blinking block (the half-height block of insert mode;
//                      terminals have no half-height shape)
// and, giving the terminal back (releaseSequence):
//   CAN                cancels an escape sequence that a signal cut short (signal path)
//   ESC 7 CSI r ESC 8  DECSC, DECSTBM for the whole screen, DECRC: the scroll region
//                      reset without losing the cursor's place
//   CSI ? 7 h          DECAWM on again
//   CSI ? 2 5 h        the cursor shown again, when the run hid it
//   CSI 0 SP q         the terminal's own cursor shape, when the run changed it
// The cursor position query (CSI 6 n, answered CSI r ; c R) is the terminal
// screen's (terminal_screen.h). Cells are sent as the UTF-8 glyphs of code page
// 437 (text/cp437.h). The painter assumes the terminal at its start has auto-wrap
// on, the cursor shown in its own shape and the whole screen as scroll region, the
// VT100 defaults, since a terminal need not answer questions about them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "console/screen/screen_model.h"
#include "console/screen_surface.h"

namespace kalmirox::console {

// The sequences that give the terminal back; see the list above.
namespace release_sequence {
inline constexpr std::string_view cancel = "\x18";
inline constexpr std::string_view modes =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?7h";
inline constexpr std::string_view showCursor = "\x1b[?25h";
inline constexpr std::string_view defaultShape = "\x1b[0 q";
}  // namespace release_sequence

class ScreenPainter final : public ScreenModel::Observer {
 public:
  // Paints a screen of `screenRows` rows (R) and `columns` columns (W) through
  // `terminal`.
  ScreenPainter(ByteSink& terminal, int screenRows, int columns = lineWidth);
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  // Takes the terminal over: auto-wrap off, the text window as scroll region; with
  // `scrollFirst` the window scrolls up by one (the cursor stood on row R); then the
  // cursor goes to `cursor`.
  void begin(ScreenPosition cursor, bool scrollFirst);

  void cellPut(ScreenPosition at, std::uint8_t byte) override;
  void scrolledUp() override;
  void cleared() override;
  void bellRung() override;

  void setCursorShape(CursorShape shape);
  // Brings the terminal's cursor to `cursor` (the full-line state shows on column
  // W) and writes everything collected.
  void flush(ScreenPosition cursor);
  // Paints `model` whole, as on a terminal that shows nothing of it: takes the
  // terminal over again (auto-wrap off, the scroll region of the model's window),
  // blanks each window row's W cells and puts its cells, sets the cursor's shape
  // as the run last set it, brings the cursor to the model's, and writes it all at
  // once. From now on it paints at the model's size; when that is a new size, the
  // screen's last row is blanked as well (see repaint). What was collected and not
  // yet written is dropped: the model holds its effect already. After end(), nothing.
  void repaint(const ScreenModel& model);
  // Gives the terminal back (releaseSequence) and writes it; the cursor stays
  // where it stands. Nothing is painted afterwards.
  void end();

  bool cursorHidden() const { return hidden_; }
  bool shapeChanged() const { return shapeChanged_; }

 private:
  void takeOver();
  // Blanks the W cells of a screen row (ECH), the cursor at its column 1.
  void blankRow(int row);
  void moveTo(ScreenPosition target);
  void appendPosition(ScreenPosition target);
  void writeCollected();

  // Where the terminal shows the cursor at `cursor`: the full-line state on column W.
  ScreenPosition shownPlace(ScreenPosition cursor) const;

  ByteSink& terminal_;
  int windowRows_;
  int columns_;
  std::string buffer_;
  ScreenPosition at_{1, 1};   // the terminal's cursor
  bool atKnown_ = false;      // false until the painter has placed the cursor itself
  bool columnKnown_ = false;  // false after a cell in column W (see cellPut)
  bool hidden_ = false;
  bool shapeChanged_ = false;
  std::optional<CursorShape> shape_;  // the last one set
  bool ended_ = false;
};

}  // namespace kalmirox::console

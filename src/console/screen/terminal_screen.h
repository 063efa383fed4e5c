// The screen route's surface on a real terminal: the screen model, mirrored onto
// the terminal by the painter.
//
// It is set up on first use, so that a run which shows nothing on it (standard
// output redirected and no typed line) leaves the terminal untouched. Setting up
// learns the screen's rows R and its width from the terminal (TIOCGWINSZ; 25 rows
// and 80 columns when it does not say): W is 80, or the terminal's width when it
// is narrower, so that lines wrap at its edge. A repaint takes them anew, so that
// a change of the terminal's size (SIGWINCH) or one made while the run was stopped
// is followed (ScreenModel::resize says what the window keeps). Then it asks
// the terminal where its cursor stands (CSI 6 n). Keys typed ahead that arrive
// before the answer are kept in the keyboard (TerminalKeys), in order.
// A terminal that does not answer within 200 ms, or one that cannot be asked
// (no keyboard, or the run is not in the terminal's foreground), is taken to have
// its cursor on row R, column 1, where a shell leaves it on a full screen.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "console/console.h"
#include "console/keyboard/terminal_keys.h"
#include "console/screen/screen_model.h"
#include "console/screen/screen_painter.h"
#include "console/screen_surface.h"

namespace kalmirox::console {

// The terminal's answer to the cursor position query, found in the bytes read
// while waiting for it.
struct CursorReply {
  std::optional<ScreenPosition> position;  // empty while the answer is not complete
  std::string otherBytes;                  // every byte outside the answer, in order
};

// Looks for the answer CSI row ; column R in `bytes`. When it is there, the bytes
// before and after it are the other bytes; when it is not, all bytes are, except an
// incomplete answer at their end (it may yet be completed).
CursorReply scanCursorReply(std::string_view bytes);

class TerminalScreen final : public ScreenSurface {
 public:
  // The screen of the terminal that `outputFd` writes to. `keys` reads the same
  // terminal, for the answer to the cursor query; null: the cursor is not asked for.
  TerminalScreen(int outputFd, TerminalKeys* keys);
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void putByte(std::uint8_t byte, bool asGlyph) override;
  ScreenPosition cursor() const override;
  void moveCursor(ScreenPosition position) override;
  int windowRows() const override;
  int columns() const override;
  long scrolledRows() const override;
  void setCursorShape(CursorShape shape) override;
  void flush() override;
  void repaint() override;
  void writeHostText(std::string_view bytes) override;

  // Gives the terminal back: auto-wrap, the scroll region, the cursor's visibility
  // and shape as they were; the cursor stays where the output stands. Nothing is
  // shown afterwards. Doing it twice does nothing more.
  void release();
  // The same from a signal handler: async-signal-safe (atomics and write only);
  // first cancels an escape sequence the signal may have cut short.
  void releaseFromSignal() const noexcept;

  // The errno of the first write to the terminal that lost bytes (DescriptorSink::loss); 0 when
  // none did.
  int outputLoss() const;

  // Whether the screen has been set up (and so changed the terminal's modes).
  bool taken() const { return taken_.load(std::memory_order_relaxed); }

 private:
  struct Parts {
    Parts(int outputFd, int screenRows, int columns, ScreenPosition start);
    std::unique_ptr<DescriptorSink> output;
    ScreenModel model;
    ScreenPainter painter;
  };
  Parts& ready() const;
  ScreenPosition askCursor(int screenRows) const;
  void noteModes(const ScreenPainter& painter);

  int outputFd_;
  TerminalKeys* keys_;
  // Made by the first use; logically the screen was there all along.
  mutable std::unique_ptr<Parts> parts_;
  bool released_ = false;
  // What the signal path must undo, kept where a handler may read it.
  mutable std::atomic<bool> taken_{false};
  std::atomic<bool> cursorHidden_{false};
  std::atomic<bool> shapeChanged_{false};
};

}  // namespace kalmirox::console

// The console output: report items and line ends, written to the screen when
// standard output is the terminal, or as a plain byte stream when it is redirected.
//
// The route is decided once at the start of the run (ConsoleSetup) and never asked
// again. Items obey the fit rule at W columns (80, or a narrower terminal's width
// on the screen route); a number item is its number
// text and one blank. On the stream route every byte goes to standard output in
// the order written (through a buffer that flushOutput empties), with NUL dropped,
// TAB to the next 8k+1 column, and CR and LF both written as CR LF.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "console/picture_template.h"
#include "console/stream_buffer.h"
#include "text/text.h"

namespace kalmirox::console {

enum class ConsoleRoute : std::uint8_t { screen, stream };

class KeySource;  // console/terminal.h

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

// The screen route's target: a text screen of W columns and R rows, whose text
// window is rows 1 to R - 1 (row R is never scrolled, cleared or written). W is
// lineWidth, or the terminal's width when that is less.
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
  // Bytes as the host's own console output shows them (ScreenModel::putHostByte),
  // made visible at once: the failure report, "*Unterbrochen*" and the key prompt,
  // in code page 437, appear as their glyphs.
  virtual void writeHostText(std::string_view bytes) = 0;

  int column() const { return cursor().column; }
};

// The console's surroundings, fixed at the start of the run.
struct ConsoleSetup {
  ConsoleRoute route = ConsoleRoute::stream;
  bool inputIsConsole = false;  // standard input is the terminal
  ByteSink* stream = nullptr;   // standard output (the stream route); may be null: bytes dropped
  ScreenSurface* screen = nullptr;  // the terminal's screen, when there is one
  ByteSink* printer = nullptr;      // the printer echo's device; null: echoed bytes are dropped
  // The terminal's keyboard, when there is a terminal: the pause, the key prompt and
  // the break read it; the typed line only when standard input is the terminal.
  KeySource* keyboard = nullptr;
};

// The console's part of the run's state.
class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void setUp(const ConsoleSetup& setup);
  ConsoleRoute route() const { return route_; }
  // The terminal's keyboard, or null when there is no terminal.
  KeySource* keyboard() const { return keyboard_; }
  // The keyboard that typed lines are read from: null when standard input is redirected.
  KeySource* lineKeys() const { return inputIsConsole_ ? keyboard_ : nullptr; }
  // The terminal's screen, or null when there is none.
  ScreenSurface* screen() const { return screen_; }
  // The screen that typed lines show on: the terminal's, when standard output or
  // standard input is the terminal; null when they show nowhere.
  ScreenSurface* typedLineScreen() const {
    return route_ == ConsoleRoute::screen || inputIsConsole_ ? screen_ : nullptr;
  }

  void writeByte(std::uint8_t byte);
  void writeBytes(std::string_view bytes);
  // The byte 13: CR LF on the stream, a new line on the screen.
  void writeLineEnd();
  int outputColumn() const;
  // W on the current route: the screen's width, or lineWidth on the stream.
  int routeWidth() const;

  void beginTypedLine() { typedLine_ = true; }
  void endTypedLine() { typedLine_ = false; }
  void setGlyphMode(bool on) { glyphMode_ = on; }
  void writeTypedLineEnd();
  void togglePrinterEcho() { printerEcho_ = !printerEcho_; }
  // What the line input needs to know of the surroundings.
  bool inputIsConsole() const { return inputIsConsole_; }
  bool printerEchoOn() const { return printerEcho_; }
  // The line input's beep: the bell byte 7 to standard output as it is, past the
  // byte table (the stream's column stays), or the bell of the screen.
  void writeBell();
  // Bytes for the stream exactly as they are, past the byte table and the column,
  // collected in order with the rest (the start-up echo, which ends its own line).
  // REQUIRES: the stream route.
  void writeUnchanged(std::string_view bytes) { buffer_.append(bytes); }
  // Text of the failure report and the end of the run, in code page 437, written
  // where the output stands once everything before it is out: on the screen route
  // as the glyphs of the host's own console output, else to standard output as the
  // raw bytes, past the byte table and the column.
  void writeRunText(std::string_view text);

  // Writes an item's bytes under the fit rule, or hands the item to the active template.
  void writeTextItem(std::string_view bytes, bool lineEnd);
  void writeNumberItem(text::NumberText number, bool lineEnd);
  void writeIntegerItem(std::int32_t value, bool lineEnd);
  void writeDoubleItem(double value, bool lineEnd);
  void beginTemplate(text::TextArg templateText) { template_.begin(std::move(templateText)); }

  // Empties the stream buffer into standard output and makes the screen current.
  void flushOutput();

 private:
  // Whether bytes go straight into the stream buffer: the stream route, outside a typed line.
  bool streamsDirectly() const { return !typedLine_ && route_ == ConsoleRoute::stream; }
  // Appends bytes that do not act on the stream, each one column.
  void appendPlain(std::string_view bytes) {
    streamColumn_ += static_cast<int>(bytes.size());
    buffer_.append(bytes);
  }
  void streamByte(std::uint8_t byte);
  // The stream's form of one byte, or of a part of a text (up to a quarter of the
  // buffer), written at `out` with the column kept; each returns the end.
  char* putStreamByte(char* out, std::uint8_t byte);
  char* streamPiece(std::string_view piece, char* out);
  void screenByte(std::uint8_t byte);
  void fitItem(int length);
  void endItem(bool lineEnd);

  ConsoleRoute route_ = ConsoleRoute::stream;
  bool inputIsConsole_ = false;
  bool typedLine_ = false;
  bool glyphMode_ = false;
  bool printerEcho_ = false;
  int streamColumn_ = 1;  // 1-based; may pass W + 1, the stream never wraps
  ScreenSurface* screen_ = nullptr;
  ByteSink* printer_ = nullptr;
  KeySource* keyboard_ = nullptr;
  StreamBuffer buffer_;  // stream bytes not yet handed to standard output
  PictureTemplate template_;
  // The template writes its bytes through the console's byte writer.
  struct TemplateOutput final : ByteSink {
    explicit TemplateOutput(Console& c) : console(c) {}
    void write(std::string_view bytes) override { console.writeBytes(bytes); }
    Console& console;
  } templateOutput_{*this};
};

namespace detail {
extern Console* activeConsole;  // the run's, installed by RunState
}
inline Console& theConsole() { return *detail::activeConsole; }

// ---- the console's interface, on the run's console --------------------------

// A report item: a text, a 16-bit or 32-bit integer, or a double; with the line
// end after it when `lineEnd` is set.
void writeItem(text::TextArg item, bool lineEnd);
void writeItem(std::int16_t value, bool lineEnd);
void writeItem(std::int32_t value, bool lineEnd);
void writeItem(double value, bool lineEnd);
inline void writeLineEnd() { theConsole().writeLineEnd(); }
inline void writeByte(std::uint8_t byte) { theConsole().writeByte(byte); }
inline int outputColumn() { return theConsole().outputColumn(); }
inline void beginTypedLine() { theConsole().beginTypedLine(); }
inline void endTypedLine() { theConsole().endTypedLine(); }
inline void setGlyphMode(bool on) { theConsole().setGlyphMode(on); }
inline void writeTypedLineEnd() { theConsole().writeTypedLineEnd(); }
// Makes the template active for the items that follow, up to the next line end.
inline void beginTemplate(text::TextArg templateText) {
  theConsole().beginTemplate(std::move(templateText));
}

// Reads one line, typed at the keyboard or taken from redirected standard input,
// into `target`, after writing `prompt` when it is not empty; ends with the line end.
// Redirected input that ends before the line: failure 62.
void readLine(text::TextArg prompt, text::TextValue& target);

// ---- the keyboard's waits at check points and at the end of the run -----------
// Each key is decoded whole (key_decoder.h), its escape sequence or UTF-8 character
// within escapeDelay. Without a terminal's keyboard none of them waits.

// The pause at a check point: shows all output so far, then holds the run until a
// key is typed (not one typed ahead, which stays ahead); that key is swallowed,
// Ins (which only toggles a mode) excepted. A break requested meanwhile only ends
// the pause (its request is taken back); a second pause request does nothing.
void holdForPause();
// Discards the keys typed ahead at the terminal (the break does).
void discardTypeAhead();
// The key prompt's wait: a short pause, the keys typed ahead discarded, then one
// key press awaited, not echoed. The special keys do not end the wait (their
// signals only set requests that no check point serves any more).
void awaitAnyKey();

// What writeAll does when a non-blocking descriptor is full (EAGAIN).
enum class WhenFull : std::uint8_t {
  wait,  // waits (poll) until the descriptor takes more: nothing is lost
  drop,  // gives up, and the rest is lost: a printer that is offline must not hold the run
};

// Writes all of `bytes` to `fd`, again after an interruption. Returns 0 when every
// byte was written, else the errno of the write that failed (EPIPE for a closed pipe,
// ENOSPC for a full disk, EFBIG past the file-size limit, EAGAIN for a full
// descriptor with WhenFull::drop): that write's bytes and the rest are lost. A write
// that takes nothing counts as EIO. Async-signal-safe: only write, poll and errno.
int writeAll(int fd, std::string_view bytes, WhenFull whenFull = WhenFull::wait) noexcept;

// A descriptor that stands for one that was closed: every write to it fails with
// EBADF, as on the closed descriptor.
inline constexpr int closedDescriptor = -1;

// Standard output (or the terminal) as a ByteSink. A write that fails loses its bytes
// and the run goes on; the sink remembers the first failure for the end of the run,
// but not a closed pipe (EPIPE): a reader that has gone wants no more, and that is
// no loss to report. Its write is async-signal-safe, as writeAll is.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  // The errno of the first write that lost bytes other than to a closed pipe; 0 when none did.
  int loss() const { return loss_; }

 private:
  int fd_;
  int loss_ = 0;
};

// The stream route's bytes collected and not yet written, written from a signal
// handler (SIGTERM, SIGHUP) that ends the run: async-signal-safe. Returns false,
// and writes nothing, while the run itself is writing them (a flush is under way):
// that flush must end first, and the run after it. Writes nothing without a console.
bool writeStreamFromSignal() noexcept;

namespace detail {
// The stream buffer a signal handler writes: the run's console's, published once it
// is set up (defined with the run's other state).
extern std::atomic<StreamBuffer*> signalStream;
}  // namespace detail

}  // namespace kalmirox::console

// The console: what the listing and the run's start and end use of it.
//
// Report items and line ends are written to the screen when standard output is
// the terminal, or as a plain byte stream when it is redirected. The route is
// decided once at the start of the run (ConsoleSetup) and never asked again. Items
// obey the fit rule at W columns (80, or a narrower terminal's width on the screen
// route); a number item is its number text and one blank. On the stream route
// every byte goes to standard output in the order written (through a buffer that
// flushOutput empties), with NUL dropped, TAB to the next 8k+1 column, and CR and
// LF both written as CR LF.
//
// The console's state lives in the run's state (RunConsole); the functions below
// act on the run's console. Inside, console/ keeps the screen (screen/), the
// keyboard and its waits (keyboard/) and the typed line (line_input/) apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/byte_sink.h"
#include "console/short_copy.h"
#include "text/text.h"

namespace kalmirox::console {

class Console;          // console/console_state.h
class KeySource;        // console/keyboard/terminal_keys.h
class ScreenSurface;    // console/screen_surface.h
class TerminalSession;  // console/terminal_session.h
class PrinterDevice;    // console/printer_device.h

enum class ConsoleRoute : std::uint8_t { screen, stream };

// The console's surroundings, fixed at the start of the run: the host's
// (HostConsole), or a test's or the fuzz target's doubles.
struct ConsoleSetup {
  ConsoleRoute route = ConsoleRoute::stream;
  bool inputIsConsole = false;  // standard input is the terminal
  // Standard output is the terminal: on the screen route, or on the stream route of
  // a terminal without cursor control (HostConsole::connect).
  bool outputIsConsole = false;
  ByteSink* stream = nullptr;  // standard output (the stream route); may be null: bytes dropped
  // Standard output may be a file the run is about to open as its table or memo
  // file: the stream route holds its bytes until releaseHeldOutput.
  bool holdStream = false;
  ScreenSurface* screen = nullptr;  // the terminal's screen, when there is one
  ByteSink* printer = nullptr;      // the printer echo's device; null: echoed bytes are dropped
  // The terminal's keyboard, when there is a terminal: the pause, the key prompt and
  // the break read it; the typed line only when standard input is the terminal.
  KeySource* keyboard = nullptr;
};

// The console's part of the run's state. While it exists it is the run's console,
// which the functions below act on; its end makes everything written visible.
class RunConsole {
 public:
  explicit RunConsole(const ConsoleSetup& setup = {});
  ~RunConsole();
  RunConsole(const RunConsole&) = delete;
  RunConsole& operator=(const RunConsole&) = delete;

 private:
  std::unique_ptr<Console> console_;
};

// ---- what the listing writes and reads --------------------------------------

// A report item: a text, a 16-bit or 32-bit integer, or a double; with the line
// end after it when `lineEnd` is set.
void writeItem(text::TextArg item, bool lineEnd);
void writeItem(std::int16_t value, bool lineEnd);
void writeItem(std::int32_t value, bool lineEnd);
void writeItem(double value, bool lineEnd);
// A double item whose number text is made already (text::fieldNumberText): the
// bytes writeItem(double) writes for that double. REQUIRES: no template is active.
void writeItem(const text::NumberText& number, bool lineEnd);
// Makes the template active for the items that follow, up to the next line end.
void beginTemplate(text::TextArg templateText);

// Reads one line, typed at the keyboard or taken from redirected standard input,
// into `target`, after writing `prompt` when it is not empty; ends with the line end.
// Redirected input that ends before the line: failure 62.
void readLine(text::TextArg prompt, text::TextValue& target);

// ---- the run's start, check points and end -----------------------------------

// Empties the stream buffer into standard output, the bytes it held included (its
// hold ends, see below), and makes the screen current: every end of the run.
void flushOutput();
// While standard output may still turn out to be the table or memo file (it is a
// regular file or a block device: ConsoleSetup::holdStream), the stream holds its
// bytes: opening a file that standard output names points standard output away
// (files::openFile), and until then not a byte may reach it. Meanwhile the pause
// and the key waits show nothing of the stream, and a full buffer keeps its bytes
// in a held area that grows. This ends the hold once the run's files are open: the
// held bytes go out, in order, ahead of everything after them. Every end of the
// run (flushOutput, writeRunText, a termination) ends it too. Without a hold it
// does nothing.
void releaseHeldOutput();
// Bytes for standard output exactly as they are, before any other output of the
// run (the start-up echo, which ends its own line): on the stream route collected
// in order with the rest, on the screen route written at once, ahead of the screen.
void writeStartUpText(std::string_view bytes);
// Text of the failure report and the end of the run, in code page 437, written
// where the output stands once everything before it is out, held bytes included:
// on the screen route as the glyphs of the host's own console output, else to
// standard output as the raw bytes, past the byte table and the column.
void writeRunText(std::string_view text);
// Whether standard input and standard output are both the terminal: only then
// does the run's end show the key prompt (a terminal without cursor control too).
bool atTheTerminal();
// Switches the echo of console output to the printer on or off.
void togglePrinterEcho();
// Makes everything written so far visible before the run waits for bytes that may
// be long in coming (a FIFO or terminal table, standard input): the screen shows
// it, and the stream hands it to standard output, unless its bytes are held (see
// releaseHeldOutput) or the listing's direct road has lines reserved in it.
void showOutputSoFar();
// After a stop gave the terminal back (SIGCONT), or when the terminal changed its
// size (SIGWINCH): the terminal's mode the run keeps is set again, in the
// terminal's foreground, and the screen repainted from what it holds at the
// terminal's size as it is now. From a check point or a wait, never from a signal
// handler.
void resumeTerminal();

// ---- the listing's direct road into the stream ---------------------------------
//
// On the stream route, outside a typed line and with no template active, an item
// written at column 1 with its line end is exactly its stream form followed by
// 13 10: the fit rule writes nothing before an item at column 1, and the line end
// puts the column back to 1, whatever the item's bytes did to it. Every item of the
// record listing ends its line, so from one such line start on, its items are whole
// lines of bytes, which the listing's direct road (listing/direct_listing.h) writes
// straight into the stream's buffer.

// The most bytes reserved at once, and how many more a writer may store past what
// it keeps (a vector store that runs over).
constexpr std::size_t streamLinesLimit = 16 * 1024;
constexpr std::size_t streamLinesSpare = 16;
// Whether the stream stands at such a line start: the stream route, no typed line,
// no template active, column 1.
bool streamAtLineStart();
// Room for `count` bytes of whole lines in the stream's buffer, written from the
// pointer returned (streamLinesSpare more may be stored and not kept) and kept up
// to the end handed to commitStreamLines; what is not committed is never written.
// REQUIRES: streamAtLineStart(), count <= streamLinesLimit, and nothing else is
// written to the console until the commit.
char* reserveStreamLines(std::size_t count);
// Keeps the lines written up to `end`, which ends a line, in the stream.
void commitStreamLines(const char* end);
// The bytes of writeItem(number, true) there: the number text, a blank and 13 10
// (room for number.size + 3 bytes).
char* putNumberLine(const text::NumberText& number, char* out);
// The line end: 13 10 (room for 2 bytes). Inline, as the listing ends most lines so.
inline char* putLineEnd(char* out) {
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}
namespace detail {
// putTextLine's way for a text with bytes that act on the stream, or a long one.
char* putStreamFormLine(std::string_view bytes, char* out);
}  // namespace detail
// The bytes of writeItem(bytes, true) at such a line start: the text's stream form
// (NUL left out, 10 and 13 as 13 10, every other byte as it stands) and 13 10,
// written at `out`, which has room for 2 * bytes.size() + 2 bytes. Returns the end.
// Inline for a short text without bytes that act, the common field.
inline char* putTextLine(std::string_view bytes, char* out) {
  if (bytes.size() <= detail::shortTextSize && !detail::copyShortText(bytes, out)) {
    return putLineEnd(out + bytes.size());
  }
  return detail::putStreamFormLine(bytes, out);
}
// The line of a text of 8 bytes already written at `out`, when no byte of it acts
// on the stream (then they are its stream form): 13 10 after them (room for 10
// bytes); returns the end, or nothing when a byte acts (putTextLine then).
inline char* endEightByteLine(char* out) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, out, sizeof bytes);
  return detail::holdsActingByte(bytes) ? nullptr : putLineEnd(out + sizeof bytes);
}
// What follows a number text there, when it was written in place
// (text::putFieldNumberText): a blank and 13 10 (room for 3 bytes).
inline char* putNumberLineEnd(char* out) {
  *out = ' ';
  return putLineEnd(out + 1);
}

// The keyboard's waits. Each key is decoded whole, its escape sequence or UTF-8
// character within the one escape time-out. Without a terminal none of them waits.
//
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

// ---- this host ------------------------------------------------------------------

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

// The console's side of this host, from the start of the run to its end: standard
// output, the terminal of standard input or output (console/terminal_session.h:
// its keyboard and screen, put into the run's mode and given back) and the printer
// of the printer echo (console/printer_device.h). It outlives the run's state,
// whose console writes to it.
class HostConsole {
 public:
  // Standard output as the run found it: closed (every write to it is lost) or not.
  // Takes no storage.
  explicit HostConsole(bool outputClosed);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  // Finds the terminal from standard input and output and decides the console's
  // route, once; with standard output redirected and standard input at a terminal,
  // the console still gets the terminal's screen, for the typed line's echo.
  // A terminal without cursor control (TERM unset, empty or "dumb") has no screen:
  // standard output there gets the stream route, each byte shown as its glyph
  // (glyphStream below), and its keyboard serves the keys as at any terminal.
  // Returns the console's setup on this host. Takes storage (std::bad_alloc).
  ConsoleSetup connect();
  // Whether the pause and printer-echo keys arrive as SIGQUIT and SIGTSTP.
  bool keysAsSignals() const;
  // Standard output itself, for what the run writes before its console exists.
  ByteSink& standardOutput() { return standardOutput_; }
  // The errno of the first write that lost bytes of standard output, by the stream
  // or by the screen when the screen is standard output; 0 when none did.
  int standardOutputLoss() const;
  // Gives the terminal back as it was found. Doing it twice does nothing more.
  void release();
  // The same from a signal handler, for a signal that ends the run or stops it:
  // async-signal-safe, and harmless again. After a stop, resumeTerminal takes the
  // terminal again.
  static void releaseFromSignal() noexcept;

 private:
  DescriptorSink standardOutput_;
  std::unique_ptr<ByteSink> glyphOutput_;  // standard output at a terminal without cursor control
  std::unique_ptr<TerminalSession> terminal_;
  std::unique_ptr<PrinterDevice> printer_;
};

// Whether a terminal of this TERM (null: unset) takes the screen route's control
// sequences: every TERM but an empty one and "dumb".
bool hasCursorControl(const char* term);

// Standard output at a terminal without cursor control, as a ByteSink over
// `terminal`: the stream route's bytes, each shown as its code page 437 glyph in
// UTF-8, but the line ends (CR, LF), the tab and the bell, which the terminal
// takes as they are. So no byte of a table reaches it as a control (ESC never
// does). Its write is async-signal-safe, as the terminal's is.
std::unique_ptr<ByteSink> glyphStream(ByteSink& terminal);

// The stream route's bytes collected and not yet written, held ones first, written
// from a signal handler (SIGTERM, SIGHUP) that ends the run: async-signal-safe.
// Returns false, and writes nothing, while the run itself is writing them (a flush
// is under way): that flush must end first, and the run after it. Writes nothing
// without a console.
bool writeStreamFromSignal() noexcept;

}  // namespace kalmirox::console

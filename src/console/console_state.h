// The console's state for one run and the byte writer over it: the route, the
// output column, the typed-line state, the printer echo, the devices it writes to,
// the stream route's buffer and the active picture template. Private to console/:
// the run's state owns it through RunConsole (console.h), and the functions there
// act on it; console's own parts and tests reach it through theConsole().
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>

#include "console/byte_sink.h"
#include "console/console.h"
#include "console/picture_template.h"
#include "console/screen_surface.h"
#include "console/stream_buffer.h"
#include "text/text.h"

namespace kalmirox::console {

class Console {
 public:
  Console() = default;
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
  bool outputIsConsole() const { return outputIsConsole_; }
  bool printerEchoOn() const { return printerEcho_; }
  // The line input's beep: the bell byte 7 to standard output as it is, past the
  // byte table (the stream's column stays), or the bell of the screen.
  void writeBell();
  // writeStartUpText and writeRunText of console.h.
  void writeStartUpText(std::string_view bytes);
  void writeRunText(std::string_view text);

  // Writes an item's bytes under the fit rule, or hands the item to the active template.
  void writeTextItem(std::string_view bytes, bool lineEnd);
  void writeNumberItem(text::NumberText number, bool lineEnd);
  void writeIntegerItem(std::int32_t value, bool lineEnd);
  void writeDoubleItem(double value, bool lineEnd);
  // A double item whose number text is made already: writeDoubleItem's bytes for
  // that double. REQUIRES: no template is active.
  void writeDoubleText(const text::NumberText& number, bool lineEnd) {
    assert(!template_.active());
    writeNumberItem(number, lineEnd);
  }
  void beginTemplate(text::TextArg templateText) { template_.begin(std::move(templateText)); }

  // Empties the stream buffer into standard output and makes the screen current:
  // what someone watching is to see (the pause, a key wait). Bytes the stream holds
  // stay held.
  void flushOutput();
  // Ends the stream's hold, if any: the held bytes go out, then the rest.
  void releaseHeldOutput() { buffer_.release(); }

  // The direct road of console.h. Between the reservation and its commit the
  // buffer's bytes must not be handed over (showOutputSoFar leaves them).
  bool streamAtLineStart() const;
  char* reserveLines(std::size_t count) {
    linesReserved_ = true;
    return buffer_.space(count);
  }
  void commitLines(const char* end) {
    buffer_.commit(end);
    linesReserved_ = false;
  }

  // showOutputSoFar of console.h.
  void showOutputSoFar();
  // resumeTerminal of console.h.
  void resumeTerminal();

 private:
  // Whether bytes go straight into the stream buffer: the stream route, outside a typed line.
  bool streamsDirectly() const { return !typedLine_ && route_ == ConsoleRoute::stream; }
  // Appends bytes that do not act on the stream, each one column.
  void appendPlain(std::string_view bytes) {
    streamColumn_ += static_cast<int>(bytes.size());
    buffer_.append(bytes);
  }
  void streamByte(std::uint8_t byte);
  void screenByte(std::uint8_t byte);
  void fitItem(int length);
  void endItem(bool lineEnd);

  ConsoleRoute route_ = ConsoleRoute::stream;
  bool inputIsConsole_ = false;
  bool outputIsConsole_ = false;
  bool typedLine_ = false;
  bool glyphMode_ = false;
  bool printerEcho_ = false;
  bool linesReserved_ = false;  // the direct road writes into the buffer (reserveLines)
  int streamColumn_ = 1;        // 1-based; may pass W + 1, the stream never wraps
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
extern Console* activeConsole;  // the run's, installed by its RunConsole
}
inline Console& theConsole() { return *detail::activeConsole; }

}  // namespace kalmirox::console

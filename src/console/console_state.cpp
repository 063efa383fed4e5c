// The run's console: routing every byte, the stream route's byte table and the
// items under the fit rule; and the functions of console.h that act on it.
#include "console/console_state.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "console/keyboard/terminal_keys.h"
#include "text/byte_scan.h"

namespace kalmirox::console {

Console* detail::activeConsole = nullptr;

namespace {

// The stream buffer a signal handler writes: the run's console's, published once it
// is set up. A handler can reach nothing but a process-wide pointer.
std::atomic<StreamBuffer*> signalStream{nullptr};

// The smallest tab stop 8k + 1 beyond `column`.
constexpr int nextTabStop(int column) { return ((column - 1) / 8 + 1) * 8 + 1; }

}  // namespace

bool writeStreamFromSignal() noexcept {
  const StreamBuffer* stream = signalStream.load(std::memory_order_relaxed);
  return stream == nullptr || stream->writeFromSignal();
}

RunConsole::RunConsole(const ConsoleSetup& setup) : console_(std::make_unique<Console>()) {
  detail::activeConsole = console_.get();
  console_->setUp(setup);
}

RunConsole::~RunConsole() {
  console_.reset();  // its last bytes go out while it is still the run's console
  detail::activeConsole = nullptr;
}

Console::~Console() {
  releaseHeldOutput();
  flushOutput();
  // A handler that comes from now on finds no buffer.
  StreamBuffer* own = &buffer_;
  signalStream.compare_exchange_strong(own, nullptr);
}

void Console::setUp(const ConsoleSetup& setup) {
  route_ = setup.route;
  inputIsConsole_ = setup.inputIsConsole;
  outputIsConsole_ = setup.outputIsConsole;
  buffer_.setSink(setup.stream);
  if (setup.holdStream && route_ == ConsoleRoute::stream) buffer_.hold();
  signalStream.store(&buffer_);
  screen_ = setup.screen;
  printer_ = setup.printer;
  keyboard_ = setup.keyboard;
}

void Console::flushOutput() {
  buffer_.flush();
  if (screen_ != nullptr) screen_->flush();
}

void Console::showOutputSoFar() {
  if (!linesReserved_) buffer_.flush();
  if (screen_ != nullptr) screen_->flush();
}

void Console::resumeTerminal() {
  if (keyboard_ != nullptr) keyboard_->restoreMode();
  if (screen_ != nullptr) screen_->repaint();
}

void Console::writeStartUpText(std::string_view bytes) {
  buffer_.append(bytes);
  if (route_ == ConsoleRoute::screen) buffer_.flush();
}

// The run's text ends the run: nothing is held back from it any more.
void Console::writeRunText(std::string_view text) {
  releaseHeldOutput();
  flushOutput();
  if (route_ == ConsoleRoute::screen && screen_ != nullptr) {
    screen_->writeHostText(text);
  } else {
    buffer_.append(text);
    buffer_.flush();
  }
}

namespace {

// The stream's form of one byte, written at `out` with `column` kept; returns the end.
char* putStreamByte(char* out, std::uint8_t byte, int& column) {
  switch (byte) {
    case 0:
      return out;
    case 9:
      *out++ = '\t';
      column = nextTabStop(column);
      return out;
    case 10:
    case 13:
      *out++ = '\r';
      *out++ = '\n';
      column = 1;
      return out;
    case 11:
    case 12:
      *out++ = static_cast<char>(byte);
      column = 1;
      return out;
    default:
      *out++ = static_cast<char>(byte);
      ++column;
      return out;
  }
}

// The bytes that act on the stream (below 14), and the bytes other than NUL, each
// in a vector of bytes or as one byte.
constexpr auto actsOnStream = [](auto bytes) { return bytes < 14; };
constexpr auto isNotNul = [](auto bytes) { return bytes != 0; };

// The length of the run of NUL bytes at the front of `bytes`.
std::size_t nulRunLength(std::string_view bytes) { return text::findFirstHit(bytes, 0, isNotNul); }

// Copies the plain bytes from `at` on a vector at a time, each vector stored whole,
// up to the first byte below 14 (false) or the last whole vector (true).
template <class Bytes>
bool copyPlainBytes(std::string_view piece, std::size_t& at, char*& out, int& column) {
  while (at + sizeof(Bytes) <= piece.size()) {
    Bytes bytes = text::byte_scan::load<Bytes>(piece.data() + at);
    std::memcpy(out, &bytes, sizeof bytes);
    std::size_t plain = text::byte_scan::firstMarked(bytes, actsOnStream);
    out += plain;
    at += plain;
    column += static_cast<int>(plain);
    if (plain < sizeof(Bytes)) return false;
  }
  return true;
}

// The longest part of a text written in one go: its bytes at most double (CR LF).
constexpr std::size_t streamPieceSize = StreamBuffer::capacity / 4;

// The stream's form of a part of a text, written at `out` (room for twice its
// bytes) with `column` kept; returns the end. Plain bytes go sixteen at a time;
// only the bytes that act on the stream go through putStreamByte.
char* streamPiece(std::string_view piece, char* out, int& column) {
  using text::byte_scan::Bytes16;
  using text::byte_scan::Bytes8;
  std::size_t at = 0;
  while (at < piece.size()) {
    if (copyPlainBytes<Bytes16>(piece, at, out, column) &&
        copyPlainBytes<Bytes8>(piece, at, out, column) && at == piece.size()) {
      break;
    }
    // A byte below 14, or one of the last few bytes.
    auto byte = static_cast<std::uint8_t>(piece[at]);
    if (byte == 0) {  // a run of NUL bytes (a record past the end of its file) is passed over whole
      at += nulRunLength(piece.substr(at));
      continue;
    }
    out = putStreamByte(out, byte, column);
    ++at;
  }
  return out;
}

using detail::copyShortText;
using detail::holdsActingByte;
using detail::shortTextSize;

}  // namespace

void Console::streamByte(std::uint8_t byte) {
  buffer_.commit(putStreamByte(buffer_.space(2), byte, streamColumn_));
}

void Console::screenByte(std::uint8_t byte) {
  if (screen_ != nullptr) screen_->putByte(byte, glyphMode_);
}

void Console::writeByte(std::uint8_t byte) {
  if (streamsDirectly()) {
    streamByte(byte);
  } else if (typedLine_) {
    if (ScreenSurface* shown = typedLineScreen()) shown->putByte(byte, glyphMode_);
  } else {
    screenByte(byte);
    if (printerEcho_ && printer_ != nullptr) {
      printer_->write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    }
  }
}

void Console::writeBytes(std::string_view bytes) {
  if (!streamsDirectly()) {
    for (char byte : bytes) writeByte(static_cast<std::uint8_t>(byte));
    return;
  }
  // Most texts hold no byte below 14 at all: found so, they are copied whole, a
  // short one (the structure report's pieces, most field values) in one move that
  // looks at its bytes as it copies them. From the first such byte on, plain bytes
  // are copied sixteen at a time, straight into the buffer, and only the bytes
  // below 14 are looked at one by one.
  if (bytes.size() <= shortTextSize) {
    char* out = buffer_.space(bytes.size());
    if (!copyShortText(bytes, out)) {
      streamColumn_ += static_cast<int>(bytes.size());
      buffer_.commit(out + bytes.size());
      return;
    }
  }
  const std::size_t plain = text::findFirstHit(bytes, 0, actsOnStream);
  appendPlain(bytes.substr(0, plain));
  bytes.remove_prefix(plain);
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, streamPieceSize);
    bytes.remove_prefix(piece.size());
    buffer_.commit(streamPiece(piece, buffer_.space(2 * piece.size()), streamColumn_));
  }
}

int Console::outputColumn() const {
  if (route_ == ConsoleRoute::screen && screen_ != nullptr) return screen_->column();
  return streamColumn_;
}

int Console::routeWidth() const {
  if (route_ == ConsoleRoute::screen && screen_ != nullptr) return screen_->columns();
  return lineWidth;
}

void Console::writeTypedLineEnd() {
  bool typed = typedLine_;
  typedLine_ = false;
  writeLineEnd();
  // On the stream route the line end does not reach the screen that showed the typed line.
  ScreenSurface* shown = typedLineScreen();
  if (route_ == ConsoleRoute::stream && shown != nullptr) shown->putByte(13, glyphMode_);
  typedLine_ = typed;
}

void Console::writeBell() {
  if (route_ == ConsoleRoute::stream) {
    buffer_.append('\a');
  } else if (screen_ != nullptr) {
    screen_->putByte(7, false);
  }
}

void Console::writeLineEnd() {
  if (streamsDirectly()) {
    buffer_.append("\r\n");
    streamColumn_ = 1;
    return;
  }
  writeByte(13);
}

// An item that does not fit into the rest of the line begins on a new one; at
// column 1 it stays, however long it is.
void Console::fitItem(int length) {
  int used = outputColumn() - 1;
  if (used > 0 && length > routeWidth() - used) writeLineEnd();
}

void Console::endItem(bool lineEnd) {
  if (!lineEnd) return;
  writeLineEnd();
  template_.end();
}

void Console::writeTextItem(std::string_view bytes, bool lineEnd) {
  if (template_.active()) {
    template_.fillText(bytes, templateOutput_);
  } else {
    fitItem(static_cast<int>(bytes.size()));
    writeBytes(bytes);
  }
  endItem(lineEnd);
}

// A number item is its number text and one blank.
void Console::writeNumberItem(text::NumberText number, bool lineEnd) {
  number.bytes[number.size++] = ' ';
  fitItem(number.size);
  // A number's text is signs, digits, points and letters: no byte of it acts, so
  // the stream takes it as it is.
  assert(std::none_of(number.view().begin(), number.view().end(),
                      [](char byte) { return actsOnStream(static_cast<std::uint8_t>(byte)); }));
  if (streamsDirectly()) {
    appendPlain(number.view());
  } else {
    writeBytes(number.view());
  }
  endItem(lineEnd);
}

void Console::writeIntegerItem(std::int32_t value, bool lineEnd) {
  if (template_.active()) {
    template_.fillNumber(text::decimalDigits(value), templateOutput_);
    endItem(lineEnd);
    return;
  }
  writeNumberItem(text::formatInteger(value), lineEnd);
}

void Console::writeDoubleItem(double value, bool lineEnd) {
  if (template_.active()) {
    template_.fillNumber(text::decimalDigits(value), templateOutput_);
    endItem(lineEnd);
    return;
  }
  writeNumberItem(text::formatDouble(value), lineEnd);
}

void writeItem(text::TextArg item, bool lineEnd) {
  theConsole().writeTextItem(item.view(), lineEnd);
}

void writeItem(std::int16_t value, bool lineEnd) { theConsole().writeIntegerItem(value, lineEnd); }

void writeItem(std::int32_t value, bool lineEnd) { theConsole().writeIntegerItem(value, lineEnd); }

void writeItem(double value, bool lineEnd) { theConsole().writeDoubleItem(value, lineEnd); }

void writeItem(const text::NumberText& number, bool lineEnd) {
  theConsole().writeDoubleText(number, lineEnd);
}

void beginTemplate(text::TextArg templateText) {
  theConsole().beginTemplate(std::move(templateText));
}

void flushOutput() {
  Console& console = theConsole();
  console.releaseHeldOutput();
  console.flushOutput();
}

void releaseHeldOutput() { theConsole().releaseHeldOutput(); }

void writeStartUpText(std::string_view bytes) { theConsole().writeStartUpText(bytes); }

void writeRunText(std::string_view text) { theConsole().writeRunText(text); }

bool atTheTerminal() {
  const Console& console = theConsole();
  return console.inputIsConsole() && console.outputIsConsole();
}

void togglePrinterEcho() { theConsole().togglePrinterEcho(); }

void showOutputSoFar() { theConsole().showOutputSoFar(); }

void resumeTerminal() { theConsole().resumeTerminal(); }

// ---- the listing's direct road into the stream ---------------------------------

static_assert(streamLinesLimit <= StreamBuffer::capacity);
static_assert(StreamBuffer::spare >= streamLinesSpare);

bool Console::streamAtLineStart() const {
  return streamsDirectly() && !template_.active() && streamColumn_ == 1;
}

bool streamAtLineStart() { return theConsole().streamAtLineStart(); }

char* reserveStreamLines(std::size_t count) {
  assert(streamAtLineStart() && count <= streamLinesLimit);
  return theConsole().reserveLines(count);
}

void commitStreamLines(const char* end) { theConsole().commitLines(end); }

char* detail::putStreamFormLine(std::string_view bytes, char* out) {
  // The column does not matter: the line end puts it back to 1.
  int column = 1;
  return putLineEnd(streamPiece(bytes, out, column));
}

char* putNumberLine(const text::NumberText& number, char* out) {
  copyShortText(number.view(), out);
  return putNumberLineEnd(out + number.size);
}

}  // namespace kalmirox::console

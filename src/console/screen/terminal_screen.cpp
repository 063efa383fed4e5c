/*
 * Runs a text screen on a real terminal by feeding every byte to a screen model whose changes a
 * painter turns into control sequences. The first call that needs the screen builds model, painter
 * and output sink together, after learning the terminal's size and asking for its cursor; flush,
 * repaint and release leave an unused terminal alone. Output collects in the painter until a flush
 * or until enough has gathered. Release gives the terminal back once, and a few atomics mirror the
 * changed modes so that a signal handler can do the same without touching the painter.
 */
#include "console/screen/terminal_screen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kalmirox::console {
namespace {

// The rows of a PC text screen, for a terminal that does not tell its size.
constexpr int usualScreenRows = 25;

struct ScreenSize {
  int rows = usualScreenRows;
  int columns = lineWidth;
};
// How long a terminal may take to answer the cursor position query.
constexpr std::chrono::milliseconds answerTime{200};
constexpr std::string_view cursorQuery = "\x1b[6n";

// Partial means that the bytes ran out while they still fitted the answer, so a later read may
// complete it.
enum class Match : std::uint8_t { none, partial, complete };

struct ReplyMatch {
  Match match = Match::none;
  std::size_t length = 0;
  ScreenPosition position;
};

// Matches CSI digits ; digits R at the start of `bytes`.
ReplyMatch matchReply(std::string_view bytes) {
  // Five digits keep the value at 99999 or less, so it cannot overflow an int; a sixth digit fails
  // the check for the separator that follows.
  constexpr std::size_t maxDigits = 5;
  ReplyMatch result;
  std::size_t at = 0;
  auto more = [&] { return at < bytes.size(); };
  auto number = [&](int& value) {
    std::size_t first = at;
    value = 0;
    while (more() && bytes[at] >= '0' && bytes[at] <= '9' && at - first < maxDigits) {
      value = value * 10 + (bytes[at] - '0');
      ++at;
    }
    return at > first;
  };
  // Set before the first check, so that each return for lack of bytes reports partial, while a
  // wrong byte returns an empty result, which is none.
  result.match = Match::partial;
  if (!more()) return result;
  if (bytes[at++] != '\x1b') return {};
  if (!more()) return result;
  if (bytes[at++] != '[') return {};
  // No digit here is a mismatch if another byte stands in its place, but only a cut-off answer if
  // the bytes end.
  if (!number(result.position.row)) return more() ? ReplyMatch{} : result;
  if (!more()) return result;
  if (bytes[at++] != ';') return {};
  if (!number(result.position.column)) return more() ? ReplyMatch{} : result;
  if (!more()) return result;
  if (bytes[at++] != 'R') return {};
  result.match = Match::complete;
  // The length covers ESC through R: for ESC [12;40R it is 8, with row 12 and column 40.
  result.length = at;
  return result;
}

// The terminal's rows, and its columns up to lineWidth: a wider terminal shows the
// 80 columns of the text screen, a narrower one is W. What it does not say is the
// PC text screen's.
ScreenSize screenSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  ScreenSize screen;
  // A zero counts as not told, for each field by itself: 0 rows and 60 columns give 25 by 60.
  if (size.ws_row != 0) screen.rows = size.ws_row;
  if (size.ws_col != 0) screen.columns = std::min<int>(size.ws_col, lineWidth);
  return screen;
}

}  // namespace

CursorReply scanCursorReply(std::string_view bytes) {
  CursorReply reply;
  for (std::size_t start = 0; start < bytes.size(); ++start) {
    if (bytes[start] != '\x1b') continue;
    ReplyMatch found = matchReply(bytes.substr(start));
    if (found.match == Match::complete) {
      reply.position = found.position;
      reply.otherBytes.append(bytes.substr(0, start));
      reply.otherBytes.append(bytes.substr(start + found.length));
      return reply;
    }
    // A partial match has run to the end of the bytes, so nothing after it is left to search. For
    // "ab" followed by ESC [1 the other bytes are "ab", and the caller keeps the tail in its own
    // buffer.
    if (found.match == Match::partial) {
      reply.otherBytes.append(bytes.substr(0, start));
      return reply;
    }
  }
  reply.otherBytes.append(bytes);
  return reply;
}

TerminalScreen::TerminalScreen(int outputFd, TerminalKeys* keys)
    : outputFd_(outputFd), keys_(keys) {}

TerminalScreen::~TerminalScreen() { release(); }

TerminalScreen::Parts::Parts(int outputFd, int screenRows, int columns, ScreenPosition start)
    : output(std::make_unique<DescriptorSink>(outputFd)),
      model(screenRows, start, columns),
      painter(*output, screenRows, columns) {
  // The model keeps reporting to this painter, so the two must stay at one address; the parts live
  // on the heap and are not moved.
  model.setObserver(&painter);
  painter.begin(model.cursor(), model.scrolledAtStart());
}

TerminalScreen::Parts& TerminalScreen::ready() const {
  if (parts_ == nullptr) {
    ScreenSize size = screenSizeOf(outputFd_);
    // The size comes first because the cursor's assumed place is the last row.
    parts_ = std::make_unique<Parts>(outputFd_, size.rows, size.columns, askCursor(size.rows));
    // Beginning only collects sequences in the painter, so the flag is up before any of them
    // reaches the terminal.
    taken_.store(true, std::memory_order_relaxed);
  }
  return *parts_;
}

// Asks the terminal, in raw mode so that the answer is neither echoed nor held
// back for a line end; the special keys stay signals meanwhile.
ScreenPosition TerminalScreen::askCursor(int screenRows) const {
  const ScreenPosition assumed{screenRows, 1};
  if (keys_ == nullptr) return assumed;
  RawMode raw = keys_->deliverEachKey(SignalKeys::on);
  if (!raw.active()) return assumed;
  writeAll(outputFd_, cursorQuery);
  std::string got;
  // One deadline covers the whole wait, so neither typed keys nor interrupted calls can stretch it
  // beyond the 200 ms.
  auto deadline = std::chrono::steady_clock::now() + answerTime;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{keys_->fd(), POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[64];
    ssize_t count = ::read(keys_->fd(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got.append(chunk, static_cast<std::size_t>(count));
    // Everything read so far is scanned again, since the answer may arrive split over several
    // reads.
    CursorReply reply = scanCursorReply(got);
    if (reply.position.has_value()) {
      keys_->keepTypeAhead(reply.otherBytes);
      return *reply.position;
    }
  }
  keys_->keepTypeAhead(got);  // all of it typed ahead, a cut-off answer included
  return assumed;
}

void TerminalScreen::putByte(std::uint8_t byte, bool asGlyph) {
  ready().model.putByte(byte, asGlyph);
}

ScreenPosition TerminalScreen::cursor() const { return ready().model.cursor(); }

void TerminalScreen::moveCursor(ScreenPosition position) { ready().model.moveCursor(position); }

int TerminalScreen::windowRows() const { return ready().model.windowRows(); }

int TerminalScreen::columns() const { return ready().model.columns(); }

long TerminalScreen::scrolledRows() const { return ready().model.scrolledRows(); }

void TerminalScreen::setCursorShape(CursorShape shape) {
  Parts& parts = ready();
  parts.painter.setCursorShape(shape);
  noteModes(parts.painter);
}

// Copies the painter's state after each change of shape, since the handler reads only these
// atomics. Hidden can turn false again; a changed shape stays noted.
void TerminalScreen::noteModes(const ScreenPainter& painter) {
  cursorHidden_.store(painter.cursorHidden(), std::memory_order_relaxed);
  shapeChanged_.store(painter.shapeChanged(), std::memory_order_relaxed);
}

void TerminalScreen::flush() {
  if (parts_ != nullptr) parts_->painter.flush(parts_->model.cursor());
}

void TerminalScreen::repaint() {
  if (parts_ == nullptr || released_) return;
  const ScreenSize size = screenSizeOf(outputFd_);
  // The model takes the new size first, because the painter reads its rows, columns and cells from
  // it.
  parts_->model.resize(size.rows, size.columns);
  parts_->painter.repaint(parts_->model);
  noteModes(parts_->painter);
}

void TerminalScreen::writeHostText(std::string_view bytes) {
  Parts& parts = ready();
  for (char byte : bytes) parts.model.putHostByte(static_cast<std::uint8_t>(byte));
  parts.painter.flush(parts.model.cursor());
}

int TerminalScreen::outputLoss() const { return parts_ != nullptr ? parts_->output->loss() : 0; }

void TerminalScreen::release() {
  if (parts_ == nullptr || released_) return;
  // The cursor is brought to its place before the end, which moves nothing and after which the
  // painter writes no more.
  parts_->painter.flush(parts_->model.cursor());
  parts_->painter.end();
  released_ = true;
  // Cleared last, so that a signal during the release still restores the modes, and one after it
  // writes nothing.
  taken_.store(false, std::memory_order_relaxed);
}

// Writes straight to the descriptor; output still collected in the painter is not sent.
void TerminalScreen::releaseFromSignal() const noexcept {
  if (!taken_.load(std::memory_order_relaxed)) return;
  writeAll(outputFd_, release_sequence::cancel);
  writeAll(outputFd_, release_sequence::modes);
  if (cursorHidden_.load(std::memory_order_relaxed)) {
    writeAll(outputFd_, release_sequence::showCursor);
  }
  if (shapeChanged_.load(std::memory_order_relaxed)) {
    writeAll(outputFd_, release_sequence::defaultShape);
  }
}

}  // namespace kalmirox::console

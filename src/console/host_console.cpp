// The console's side of this host: writing to its descriptors, and standard
// output, the terminal and the printer of a run.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "console/keyboard/terminal_keys.h"
#include "console/printer_device.h"
#include "console/terminal_session.h"
#include "text/text.h"

namespace kalmirox::console {
namespace {

// Waits until `fd` takes more bytes; false when the wait itself fails.
bool awaitRoom(int fd) noexcept {
  pollfd waiting{fd, POLLOUT, 0};
  while (::poll(&waiting, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether `fd` may store what is written to it, as a table or memo file would: a
// regular file or a block device, or a descriptor whose kind the host will not
// tell. What goes into a terminal, a pipe or FIFO, a socket or a character device
// changes no file, and whoever reads there is to see the prompt at once.
bool mayKeepWhatItGets(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return true;
  return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
}

// The glyph form of the stream, a piece at a time: room for the UTF-8 of a piece.
class GlyphStream final : public ByteSink {
 public:
  explicit GlyphStream(ByteSink& terminal) : terminal_(terminal) {}
  void write(std::string_view bytes) override {
    std::array<char, 3 * piece> shown;
    while (!bytes.empty()) {
      const std::string_view part = bytes.substr(0, piece);
      bytes.remove_prefix(part.size());
      std::size_t size = 0;
      for (char byte : part) {
        const std::string_view glyph = shownAsItIs(byte)
                                           ? std::string_view(&byte, 1)
                                           : text::glyphUtf8(static_cast<std::uint8_t>(byte));
        glyph.copy(shown.data() + size, glyph.size());
        size += glyph.size();
      }
      terminal_.write({shown.data(), size});
    }
  }

 private:
  static constexpr std::size_t piece = 1024;
  static bool shownAsItIs(char byte) {
    return byte == '\r' || byte == '\n' || byte == '\t' || byte == '\a';
  }
  ByteSink& terminal_;
};

}  // namespace

bool hasCursorControl(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::unique_ptr<ByteSink> glyphStream(ByteSink& terminal) {
  return std::make_unique<GlyphStream>(terminal);
}

int writeAll(int fd, std::string_view bytes, WhenFull whenFull) noexcept {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return EIO;
    const int error = errno;
    if (error == EINTR) continue;
    const bool full = error == EAGAIN || error == EWOULDBLOCK;
    if (full && whenFull == WhenFull::wait && awaitRoom(fd)) continue;
    return error;
  }
  return 0;
}

void DescriptorSink::write(std::string_view bytes) {
  const int error = writeAll(fd_, bytes);
  if (error != 0 && error != EPIPE && loss_ == 0) loss_ = error;
}

HostConsole::HostConsole(bool outputClosed)
    : standardOutput_(outputClosed ? closedDescriptor : STDOUT_FILENO) {}

HostConsole::~HostConsole() = default;

ConsoleSetup HostConsole::connect() {
  const bool inputIsTerminal = isTerminal(STDIN_FILENO);
  const bool outputIsTerminal = isTerminal(STDOUT_FILENO);
  const bool cursorControl = hasCursorControl(std::getenv("TERM"));
  terminal_ = std::make_unique<TerminalSession>(inputIsTerminal, outputIsTerminal, cursorControl);
  printer_ = std::make_unique<PrinterDevice>();
  ConsoleSetup setup;
  setup.route = outputIsTerminal && cursorControl ? ConsoleRoute::screen : ConsoleRoute::stream;
  setup.inputIsConsole = inputIsTerminal;
  setup.outputIsConsole = outputIsTerminal;
  setup.stream = &standardOutput_;
  if (outputIsTerminal && !cursorControl) {
    glyphOutput_ = glyphStream(standardOutput_);
    setup.stream = glyphOutput_.get();
  }
  // Until the run's files are open, standard output may be one of them.
  setup.holdStream = !outputIsTerminal && mayKeepWhatItGets(STDOUT_FILENO);
  setup.screen = terminal_->screen();
  setup.printer = printer_.get();
  setup.keyboard = terminal_->keys();
  return setup;
}

bool HostConsole::keysAsSignals() const {
  return terminal_ != nullptr && terminal_->keysAsSignals();
}

int HostConsole::standardOutputLoss() const {
  if (int error = standardOutput_.loss(); error != 0) return error;
  return terminal_ != nullptr ? terminal_->standardOutputLoss() : 0;
}

void HostConsole::release() {
  if (terminal_ != nullptr) terminal_->release();
}

void HostConsole::releaseFromSignal() noexcept { TerminalSession::releaseFromSignal(); }

}  // namespace kalmirox::console

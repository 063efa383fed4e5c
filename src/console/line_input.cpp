// Reading the typed line. For now only redirected standard input: every byte is a
// typed character, CR ends the line.
#include <cerrno>
#include <string>
#include <unistd.h>

#include "console/console.h"

namespace kalmirox::console {

void readLine(text::TextArg prompt, text::TextValue& target) {
  if (!prompt.view().empty()) writeItem(std::move(prompt), false);
  std::string line;
  for (;;) {
    char byte = 0;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) run::raiseFailure(run::FailureCode::inputPastEnd);
    if (byte == '\r') break;
    if (line.size() < 255) line += byte == '\0' ? static_cast<char>(254) : byte;
  }
  theConsole().writeBytes(line);
  writeTypedLineEnd();
  text::assignText(target, std::string_view(line));
}

}  // namespace kalmirox::console

#include "run/run_state.h"

#include <cstdlib>

#include "console/terminal_session.h"
#include "run/host_session.h"
#include "run/special_keys.h"

namespace kalmirox {

// The accessors' targets: the parts of the RunState that exists now.
namespace run::detail {
Control* activeControl = nullptr;
// Not part of a RunState: the new-handler that gives it back can reach nothing else.
void* storageReserve = nullptr;
}  // namespace run::detail
namespace text::detail {
TextStore* activeStore = nullptr;
}
namespace files::detail {
OpenFileTable* activeFiles = nullptr;
}
namespace console::detail {
Console* activeConsole = nullptr;
// Not part of a RunState: a signal handler that ends the process must reach the
// terminal to give it back, and can reach nothing but a process-wide pointer.
std::atomic<TerminalSession*> signalSession{nullptr};
// Likewise the stream buffer, whose bytes that handler writes first.
std::atomic<StreamBuffer*> signalStream{nullptr};
}  // namespace console::detail

namespace run {

RunState::RunState() : RunState(RunHost{}) {}

RunState::RunState(const RunHost& host) : installation_(this), commandLine(host.commandLine) {
  control.serveRequests = serveSpecialKeys;
  if (host.fileSystem != nullptr) files.useFileSystem(*host.fileSystem);
  console.setUp(host.console);
}

RunState::Installation::Installation(RunState* state) {
  if (text::detail::activeStore != nullptr) std::abort();  // one run at a time
  text::detail::activeStore = &state->texts;
  detail::activeControl = &state->control;
  files::detail::activeFiles = &state->files;
  console::detail::activeConsole = &state->console;
}

RunState::Installation::~Installation() {
  text::detail::activeStore = nullptr;
  detail::activeControl = nullptr;
  files::detail::activeFiles = nullptr;
  console::detail::activeConsole = nullptr;
}

}  // namespace run
}  // namespace kalmirox

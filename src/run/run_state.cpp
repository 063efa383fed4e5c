/*
 * Stores the addresses of a run's parts in the subsystems' active pointers while a RunState
 * exists, and connects its hooks and file system once those parts are made.
 */
#include "run/run_state.h"

#include <cstdlib>

#include "run/check_point_requests.h"

namespace kalmirox::run {

RunState::RunState() : RunState(RunHost{}) {}

RunState::RunState(const RunHost& host)
    : installation_(this), commandLine(host.commandLine), console(host.console) {
  control.serveRequests = serveCheckPointRequests;
  control.showOutput = console::showOutputSoFar;
  if (host.fileSystem != nullptr) files.useFileSystem(*host.fileSystem);
}

// Runs before the parts are constructed, so it may only store their addresses, not use them.
RunState::Installation::Installation(RunState* state) {
  if (text::detail::activeStore != nullptr) std::abort();  // one run at a time
  text::detail::activeStore = &state->texts;
  failure::detail::activeControl = &state->control;
  failure::detail::activeEndNotes = &state->endNotes;
  files::detail::activeFiles = &state->files;
}

RunState::Installation::~Installation() {
  text::detail::activeStore = nullptr;
  failure::detail::activeControl = nullptr;
  failure::detail::activeEndNotes = nullptr;
  files::detail::activeFiles = nullptr;
}

}  // namespace kalmirox::run

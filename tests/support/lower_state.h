// The parts of a run's state that the lower folders act on, installed while they
// exist: for the unit tests of failure/, text/ and files/, which link and run
// without the folders above them. In a run, the run's state (run/run_state.h)
// installs the same parts. Only one exists at a time, and no run's state beside it.
//   TextState   the store, the run's control and its end notes (failure/, text/)
//   FilesState  those and the open-file table (files/)
#pragma once

#include "failure/failure.h"
#include "text/text.h"

namespace kalmirox::support {

class TextState {
 public:
  TextState() = default;
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

 private:
  // Installs the parts before they are made and removes them after they are gone.
  struct Installation {
    explicit Installation(TextState* state) {
      text::detail::activeStore = &state->texts;
      failure::detail::activeControl = &state->control;
      failure::detail::activeEndNotes = &state->endNotes;
    }
    ~Installation() {
      text::detail::activeStore = nullptr;
      failure::detail::activeControl = nullptr;
      failure::detail::activeEndNotes = nullptr;
    }
  } installation_{this};

 public:
  text::TextStore texts;     // made before and destroyed after every part that holds texts
  failure::Control control;  // no server: the special keys' requests are dropped
  failure::EndNotes endNotes;
};

// FilesState (files_state.h) adds the open-file table.

}  // namespace kalmirox::support

// The parts of a run's state that files/ acts on (lower_state.h): the text
// state's and the open-file table, whose entries take their room from the store.
#pragma once

#include "files/files.h"
#include "support/lower_state.h"

namespace kalmirox::support {

class FilesState : public TextState {
 private:
  struct Installation {
    explicit Installation(FilesState* state) { files::detail::activeFiles = &state->files; }
    ~Installation() { files::detail::activeFiles = nullptr; }
  } installation_{this};

 public:
  files::OpenFileTable files;  // destroyed before the store, to which it gives its room back
};

}  // namespace kalmirox::support

// The run's own state, gathered in one place: the only mutable state that lives
// for a whole run. Each subsystem reaches its part through the accessor its own
// header declares (text::theStore(), files::theFiles(), console::theConsole(),
// run::detail::activeControl); a RunState installs its parts while it exists.
//
// The tool makes one RunState for its run; each test makes a fresh one. Only one
// exists at a time.
#pragma once

#include <string>

#include "console/console.h"
#include "failure/failure.h"
#include "files/open_file_table.h"
#include "text/text.h"

namespace kalmirox::run {

class RunState {
 public:
  RunState();
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

 private:
  // Installs the parts before they are made and removes them after the last is
  // gone, so that texts held by any part give their room back to this store.
  struct Installation {
    explicit Installation(RunState* state);
    ~Installation();
  } installation_;

 public:
  text::TextStore texts;  // made before and destroyed after every part that holds texts
  Control control;
  std::string commandLine;  // the arguments, joined by single blanks
  files::OpenFileTable files;
  console::Console console;
};

}  // namespace kalmirox::run

// The run's own state, gathered in one place: the only mutable state that lives
// for a whole run. Each subsystem reaches its part through its own accessor
// (text::theStore(), files::theFiles(), failure::detail::activeControl, and inside
// console/ theConsole()); a RunState installs its parts while it exists.
//
// The tool makes one RunState for its run, connected to its host; each test makes
// a fresh one. Only one exists at a time.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "text/text.h"

namespace kalmirox::run {

// What a run is connected to, handed in by whoever starts it: the tool hands in its
// host's standard output, terminal, printer and file system (runTool), the fuzz
// target and the tests their doubles in memory. What it points to outlives the
// run's state.
struct RunHost {
  std::string_view commandLine;  // the arguments, joined by single blanks; copied
  console::ConsoleSetup console;
  files::FileSystem* fileSystem = nullptr;  // the table and memo files' host; null: the host's own
};

class RunState {
 public:
  // A run connected to nothing: the stream route, its bytes dropped, the host's
  // own file system.
  RunState();
  explicit RunState(const RunHost& host);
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
  failure::Control control;
  std::string commandLine;  // the arguments, joined by single blanks
  files::OpenFileTable files;
  console::RunConsole console;
  failure::EndNotes endNotes;  // after the parts the listing works with, which it would move
};

}  // namespace kalmirox::run

#include "run/run_tool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console/console.h"
#include "files/files.h"
#include "listing/listing.h"
#include "run/failure_report.h"
#include "run/host_session.h"
#include "run/messages.h"
#include "run/run_state.h"

namespace kalmirox::run {
namespace {

enum class EndReason : std::uint8_t { normal, failure, breakKey };

std::string joinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// A non-empty NO87 value is echoed once, before any other output of the run.
void echoNo87(console::ByteSink& out) {
  const char* value = std::getenv("NO87");
  if (value == nullptr) return;
  std::string_view text(value);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty()) return;
  out.write(text);
  out.write("\r\n");
}

// The parts of the host the run is connected to, fixed at start-up.
struct Host {
  std::unique_ptr<console::ByteSink> standardOutput = console::makeDescriptorSink(STDOUT_FILENO);
};

void startRun(Control& control, console::Console& console, Host& host) {
  echoNo87(*host.standardOutput);
  control.inputRedirected = isatty(STDIN_FILENO) == 0;
  control.outputRedirected = isatty(STDOUT_FILENO) == 0;
  console::ConsoleSetup setup;
  setup.route = console::ConsoleRoute::stream;
  setup.inputIsConsole = !control.inputRedirected;
  setup.stream = host.standardOutput.get();
  console.setUp(setup);
}

// Writes the failure report straight to standard output, after everything the
// console still holds.
void reportFailure(const RunFailure& failure, console::Console& console, Host& host) {
  console.flushOutput();
  host.standardOutput->write(failureReport(failure));
}

void reportBreak(console::Console& console, Host& host) {
  console.flushOutput();
  host.standardOutput->write(report_text::interrupted);
}

int endRun(EndReason reason, const Control& control, console::Console& console, Host& host) {
  try {
    files::closeAllFiles();
  } catch (const RunFailure&) {
    // A close refused at the end of the run has nowhere left to be reported.
  }
  console.flushOutput();
  if (reason != EndReason::normal && !control.inputRedirected && !control.outputRedirected) {
    host.standardOutput->write("\r\n");
    host.standardOutput->write(report_text::pressAnyKey);
    awaitAnyKey();
    host.standardOutput->write("\r\n");
  }
  switch (reason) {
    case EndReason::normal:
      return exitNormal;
    case EndReason::failure:
      return exitFailure;
    case EndReason::breakKey:
      return exitBreak;
  }
  return exitFailure;
}

}  // namespace

int runTool(int argc, char** argv) {
  std::optional<RunState> state;
  Host host;
  try {
    state.emplace();
    state->control.commandLine = joinArguments(argc, argv);
  } catch (const std::bad_alloc&) {
    host.standardOutput->write(
        failureReport(RunFailure::environment(EnvironmentFailure::noRoomForArguments)));
    return exitEnvironmentFailure;
  }
  startRun(state->control, state->console, host);
  KeyboardWatcher watcher;

  EndReason reason = EndReason::normal;
  try {
    listing::runListing();
  } catch (const RunFailure& failure) {
    reportFailure(failure, state->console, host);
    reason = EndReason::failure;
  } catch (const RunBreak&) {
    reportBreak(state->console, host);
    reason = EndReason::breakKey;
  } catch (const std::bad_alloc&) {
    reportFailure(RunFailure::ordinary(FailureCode::outOfMemory, currentStep()), state->console,
                  host);
    reason = EndReason::failure;
  }
  return endRun(reason, state->control, state->console, host);
}

}  // namespace kalmirox::run

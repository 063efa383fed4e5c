#include "run/run_tool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "console/console.h"
#include "console/printer_device.h"
#include "console/terminal.h"
#include "console/terminal_session.h"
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

// The parts of the host the run is connected to, fixed at start-up. They outlive
// the run's state, whose console refers to them to its end.
struct Host {
  std::unique_ptr<console::ByteSink> standardOutput = console::makeDescriptorSink(STDOUT_FILENO);
  std::unique_ptr<console::TerminalSession> terminal;
  console::PrinterDevice printer;
};

// Finds the redirections and the terminal and decides the console's route, once;
// from then on the console holds the redirections (route, inputIsConsole). With standard output
// redirected and standard input at a terminal, the console still gets the terminal's screen, for
// the typed line's echo.
void startRun(Control& control, console::Console& console, Host& host) {
  echoNo87(*host.standardOutput);
  const bool inputIsTerminal = console::isTerminal(STDIN_FILENO);
  const bool outputIsTerminal = console::isTerminal(STDOUT_FILENO);
  host.terminal = std::make_unique<console::TerminalSession>(inputIsTerminal, outputIsTerminal);
  console::ConsoleSetup setup;
  setup.route = outputIsTerminal ? console::ConsoleRoute::screen : console::ConsoleRoute::stream;
  setup.inputIsConsole = inputIsTerminal;
  setup.stream = host.standardOutput.get();
  setup.screen = host.terminal->screen();
  setup.printer = &host.printer;
  setup.keys = inputIsTerminal ? host.terminal->keys() : nullptr;
  control.keyboard = host.terminal->keys();
  console.setUp(setup);
}

// Text of the failure report and the end of the run, in code page 437, written
// where the output stands once the console has emptied itself: on the screen as
// its glyphs, else to standard output as the raw bytes.
void writeRunText(std::string_view text, console::Console& console, Host& host) {
  console.flushOutput();
  console::TerminalScreen* screen = host.terminal->screen();
  if (console.route() == console::ConsoleRoute::screen && screen != nullptr) {
    screen->writeHostText(text);
  } else {
    host.standardOutput->write(text);
  }
}

// The key prompt only when both standard input and output are the terminal.
int endRun(EndReason reason, console::Console& console, Host& host) {
  try {
    files::closeAllFiles();
  } catch (const RunFailure&) {
    // A close refused at the end of the run has nowhere left to be reported.
  }
  if (reason != EndReason::normal && console.inputIsConsole() &&
      console.route() == console::ConsoleRoute::screen) {
    writeRunText("\r\n", console, host);
    writeRunText(report_text::pressAnyKey, console, host);
    awaitAnyKey();
    writeRunText("\r\n", console, host);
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

// The listing, with every failure and the break caught here, at the top of the
// run, and reported.
EndReason runAndReport(console::Console& console, Host& host) {
  try {
    listing::runListing();
    return EndReason::normal;
  } catch (const RunFailure& failure) {
    writeRunText(failureReport(failure).view(), console, host);
  } catch (const RunBreak&) {
    writeRunText(report_text::interrupted, console, host);
    return EndReason::breakKey;
  } catch (const std::bad_alloc&) {
    writeRunText(
        failureReport(RunFailure::ordinary(FailureCode::outOfMemory, currentStep())).view(),
        console, host);
  }
  return EndReason::failure;
}

}  // namespace

int runTool(int argc, char** argv) {
  Host host;
  std::optional<RunState> state;
  try {
    state.emplace();
    state->control.commandLine = joinArguments(argc, argv);
  } catch (const std::bad_alloc&) {
    host.standardOutput->write(
        failureReport(RunFailure::environment(EnvironmentFailure::noRoomForArguments)).view());
    return exitEnvironmentFailure;
  }
  KeyboardWatcher watcher;
  startRun(state->control, state->console, host);
  if (host.terminal->keysAsSignals()) watcher.watchPauseAndEchoKeys();
  EndReason reason = runAndReport(state->console, host);
  int status = endRun(reason, state->console, host);
  // The terminal is given back while the watcher still catches a termination.
  state->console.flushOutput();
  host.terminal->release();
  return status;
}

}  // namespace kalmirox::run

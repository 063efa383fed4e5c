#include "run/run_end.h"

#include <cstdint>
#include <new>

#include "console/console.h"
#include "failure/failure.h"
#include "files/files.h"
#include "run/failure_report.h"
#include "run/messages.h"
#include "run/run_state.h"

namespace kalmirox::run {
namespace {

enum class EndReason : std::uint8_t { normal, failure, breakKey };

// The listing, with every failure and the break caught here and reported.
EndReason runAndReport(const RunState& state, Listing listing) {
  try {
    listing(state.commandLine);
    return EndReason::normal;
  } catch (const failure::RunFailure& failure) {
    console::writeRunText(failureReport(failure).view());
  } catch (const failure::RunBreak&) {
    console::writeRunText(report_text::interrupted);
    return EndReason::breakKey;
  } catch (const std::bad_alloc&) {
    console::writeRunText(
        failureReport(failure::RunFailure::ordinary(failure::FailureCode::outOfMemory,
                                                    failure::currentStep()))
            .view());
  }
  return EndReason::failure;
}

// The key prompt only when both standard input and output are the terminal.
int endRun(EndReason reason, const failure::EndNotes& notes) {
  try {
    files::closeAllFiles();
  } catch (const failure::RunFailure&) {
    // A close refused at the end of the run has nowhere left to be reported.
  }
  if (reason != EndReason::normal && console::atTheTerminal()) {
    console::writeRunText("\r\n");
    console::writeRunText(report_text::pressAnyKey);
    console::awaitAnyKey();
    console::writeRunText("\r\n");
  }
  switch (reason) {
    case EndReason::normal:
      return notes.notListed ? exitNotListed : exitNormal;
    case EndReason::failure:
      return exitFailure;
    case EndReason::breakKey:
      return exitBreak;
  }
  return exitFailure;
}

}  // namespace

int runToItsEnd(RunState& state, Listing listing) {
  const int status = endRun(runAndReport(state, listing), state.endNotes);
  console::flushOutput();
  return status;
}

}  // namespace kalmirox::run

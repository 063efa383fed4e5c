// The failure core of run control, at the bottom of the tool: how a step fails,
// the check point every step begins with, and the checked arithmetic of the tool's
// own logic. It stands on the standard library alone; every folder above uses it,
// and it knows nothing of them (the run's start, run/, installs what serves the
// special keys).
//
// No operation returns an error. A failure is raised once, by `raiseFailure`, which
// throws a `RunFailure` that only the end of the run (run/run_end.h) catches: it
// writes the failure report and ends the run. Callers never test for failures.
//
// Every step of the tool's logic begins with `checkBreak(site)`. The site names the
// step: a failure raised anywhere inside the step, in an operation it called
// included, reports the step's fixed address.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmirox::failure {

// The ordinary failures, numbered as their messages are keyed.
enum class FailureCode : std::uint8_t {
  syntaxError = 2,
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  subscriptOutOfRange = 9,
  duplicateDefinition = 10,
  divisionByZero = 11,
  typeMismatch = 13,
  outOfStringSpace = 14,
  stringFormulaTooComplex = 16,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  variableRequired = 40,
  internalError = 51,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  fileAlreadyExists = 58,
  badRecordLength = 59,
  diskFull = 61,
  inputPastEnd = 62,
  badRecordNumber = 63,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  communicationBufferOverflow = 69,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  advancedFeatureUnavailable = 73,
  renameAcrossDisks = 74,
  pathFileAccessError = 75,
  pathNotFound = 76,
  cannotReport = 255,
};

// Failures that say the run's own bookkeeping is broken; reported like ordinary ones.
enum class FatalFailure : std::uint8_t { stringSpaceCorrupt, exeFileError, outOfStackSpace };

// Failures while the run is being prepared; their report carries no address.
enum class StartUpFailure : std::uint8_t {
  dosVersion,
  initialisation,
  outOfMemory,
  dosMemoryArena,
  farHeapCorrupt,
};

// Failures of the lowest start-up layer, reported in their own two-line form.
enum class EnvironmentFailure : std::uint8_t {
  stackOverflow,           // R6000
  floatingPointNotLoaded,  // R6002
  integerDivideByZero,     // R6003
  noRoomForArguments,      // R6008
  noRoomForEnvironment,    // R6009
  nearPointer,             // R6012
  farPointer,              // R6013
  breakDuringStartUp,      // R6014
  unexpectedInterrupt,     // R6015
};

// The fixed address of one step of the tool's logic, the offset half of the
// report's "segment:offset". Each step that can fail has a value of its own,
// which stays the same from build to build.
struct StepSite {
  std::uint16_t offset = 0;
  friend constexpr bool operator==(StepSite, StepSite) = default;
};

enum class FailureKind : std::uint8_t { ordinary, fatal, startUp, environment };

// One failure: its kind, its number within the kind and the step it came from.
class RunFailure {
 public:
  static RunFailure ordinary(FailureCode code, StepSite site) {
    return {FailureKind::ordinary, static_cast<std::uint8_t>(code), site};
  }
  // Any number 1..255, also one without a message of its own.
  static RunFailure ordinaryNumber(std::uint8_t number, StepSite site) {
    return {FailureKind::ordinary, number, site};
  }
  static RunFailure fatal(FatalFailure f, StepSite site) {
    return {FailureKind::fatal, static_cast<std::uint8_t>(f), site};
  }
  static RunFailure startUp(StartUpFailure f) {
    return {FailureKind::startUp, static_cast<std::uint8_t>(f), {}};
  }
  static RunFailure environment(EnvironmentFailure f) {
    return {FailureKind::environment, static_cast<std::uint8_t>(f), {}};
  }

  FailureKind kind() const { return kind_; }
  // The failure number of an ordinary failure, else the enumerator of its kind.
  std::uint8_t number() const { return number_; }
  FailureCode code() const { return static_cast<FailureCode>(number_); }
  StepSite site() const { return site_; }

 private:
  RunFailure(FailureKind kind, std::uint8_t number, StepSite site)
      : kind_(kind), number_(number), site_(site) {}
  FailureKind kind_;
  std::uint8_t number_;
  StepSite site_;
};

// Thrown by a check point that serves a break request, and by the line input on
// Ctrl+C; caught only at the top.
struct RunBreak {};

// Ends the run with an ordinary failure at the current step. Never returns.
[[noreturn]] void raiseFailure(FailureCode code);

// ---- check points ----------------------------------------------------------

// What the special keys ask for. The keyboard watcher (a signal handler) only
// sets these bits; the run acts on them at its next check point. The last two are
// no keys: a signal that ends the run and came while the run was writing its
// stream, and the end of a stop (SIGCONT) or a change of the terminal's size
// (SIGWINCH), after which the terminal is to be taken again.
enum RequestBit : unsigned {
  breakRequested = 1u << 0,
  pauseRequested = 1u << 1,
  printerEchoToggleRequested = 1u << 2,
  terminationRequested = 1u << 3,
  resumeRequested = 1u << 4,
};

// What acts on the requests a check point finds pending (RequestBit, all taken at
// once): it may hold the run (the pause) or end it (RunBreak, a termination).
using RequestServer = void (*)(unsigned requests);
// What makes everything written so far visible (the screen, the stream) before the
// run waits for bytes that may be long in coming.
using OutputShower = void (*)();

// The run-control part of the run's state.
struct Control {
  StepSite step;                      // the step now running
  std::atomic<unsigned> requests{0};  // RequestBit, set by the keyboard watcher
  // With terminationRequested: the signal that is to end the run (the first one).
  std::atomic<int> terminationSignal{0};
  // Installed with the run's state at start-up; without one, requests are dropped.
  RequestServer serveRequests = nullptr;
  // Installed with the run's state too; without one, nothing is shown before a wait.
  OutputShower showOutput = nullptr;
  // Set while a step must finish before a termination signal may end the run
  // (TerminationDeferral); the signal is then served at the next check point.
  std::atomic<bool> terminationDeferred{false};
};

// What the end of the run says besides the listing (noteForStandardError and
// noteNotListed below): the run's state keeps it apart from the control that
// every check point touches, and no signal handler touches it.
struct EndNotes {
  std::vector<std::string> lines;  // for standard error, each with its "\n"
  bool notListed = false;
};

namespace detail {
extern Control* activeControl;    // the run's, installed by RunState
extern EndNotes* activeEndNotes;  // the same
void servePendingRequests();      // hands the pending requests to the server
}  // namespace detail

// The check point at the start of every step: records the step and, only when a
// special key asked for something, serves it (a break ends the run here).
inline void checkBreak(StepSite site) {
  Control& control = *detail::activeControl;
  control.step = site;
  if (control.requests.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    detail::servePendingRequests();
  }
}

// The requests a wait serves at once, when a signal interrupts it (a read of a FIFO,
// a terminal or standard input) and before it begins: the break and a termination,
// which end the run, and the end of a stop, which takes the terminal back. The
// pause and the printer echo stay pending for the next check point: the waiting
// step may hold lines of the stream not yet kept, which a pause would show.
inline constexpr unsigned waitRequests = breakRequested | terminationRequested | resumeRequested;

// Serves the pending requests among `bits` now, as a check point would, and leaves
// the others pending.
void serveRequestsNow(unsigned bits = waitRequests);

// Before a wait for bytes that may be long in coming (a FIFO, a terminal, standard
// input): everything the run has written so far is made visible, then the wait's
// requests are served, so that one that came meanwhile (while that output was
// written to a slow reader) is not kept waiting with it.
void prepareForWait();

// While it exists, a signal that ends the run (SIGTERM, SIGHUP, ...) does not end it at
// once, writing out what the stream holds, but at the next check point: the
// opening holds one from the moment the host opens a table or memo file until a
// standard stream that names it is pointed away, so no byte reaches the file.
class TerminationDeferral {
 public:
  TerminationDeferral() { mark(true); }
  ~TerminationDeferral() { mark(false); }
  TerminationDeferral(const TerminationDeferral&) = delete;
  TerminationDeferral& operator=(const TerminationDeferral&) = delete;

 private:
  static void mark(bool deferred) {
    if (detail::activeControl != nullptr) {
      detail::activeControl->terminationDeferred.store(deferred, std::memory_order_relaxed);
    }
  }
};

// Records the step without serving the special keys' requests: for a step that
// can fail inside a stretch that serves them once at its start (the listing's
// direct road, listing/direct_listing.h), so that a failure names its own step.
inline void noteStep(StepSite site) { detail::activeControl->step = site; }

// The step now running, as the failure report names it.
inline StepSite currentStep() { return detail::activeControl->step; }

// Takes back the requests among `bits` that are pending; returns those that were.
inline unsigned takeRequests(unsigned bits) {
  return detail::activeControl->requests.fetch_and(~bits, std::memory_order_relaxed) & bits;
}

// ---- what the end of the run says --------------------------------------------

// Notes a line for standard error, "kalmirox: " followed by `what`, which the end
// of the run writes after the listing (and after the terminal is given back, so
// that no line falls into the screen), in the order noted: the run's own word on
// what it did beside the listing. Standard output never gets it.
void noteForStandardError(std::string_view what);

// Notes that the run could not list what it was asked for (a file that is no
// dBASE III table, a table file that ends before its header's last record): a run
// that then ends normally ends with its own status (run/run_end.h, exitNotListed).
inline void noteNotListed() { detail::activeEndNotes->notListed = true; }

// ---- checked arithmetic of the tool's own logic ------------------------------

// 16-bit signed sum; a result outside -32768..32767 is failure 6.
std::int16_t addInt16(std::int16_t a, std::int16_t b);
// 32-bit signed sum; a result outside the 32-bit range is failure 6.
std::int32_t addInt32(std::int32_t a, std::int32_t b);
// A 32-bit value narrowed to 16 bits; a value outside -32768..32767 is failure 6.
std::int16_t toInt16(std::int32_t value);

}  // namespace kalmirox::failure

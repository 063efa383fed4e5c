// The signals the tool's signal tests send, by what they do to the run.
#pragma once

#include <csignal>
#include <string.h>
#include <string>
#include <vector>

namespace kalmirox::support {

// Every catchable signal whose default action ends the process and that is no key
// of the run (SIGINT is the break; SIGQUIT is the pause only at a terminal that maps
// it, which no test runner's child has): the run writes what it listed and the
// signal ends it. Among the real-time signals, the first, one inside and the last.
inline std::vector<int> endingSignals() {
  return {SIGHUP, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,  SIGVTALRM,    SIGPROF, SIGXCPU,
          SIGIO,  SIGPWR,  SIGSTKFLT, SIGQUIT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
}

// The signals of a failing process: the run gives the terminal back and no more.
inline std::vector<int> fatalSignals() {
  return {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
}

// "SIGUSR1 (10)", for the trace of a case.
inline std::string signalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  std::string name = abbreviation != nullptr ? std::string("SIG") + abbreviation
                                             : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return name + " (" + std::to_string(signal) + ")";
}

}  // namespace kalmirox::support

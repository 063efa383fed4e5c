// The keyboard watcher's hold on the signals: which it takes, which it leaves as
// the run found them, and what the ones it takes ask of the run.
#include <array>
#include <gtest/gtest.h>
#include <signal.h>

#include "run/host_session.h"
#include "run/run_state.h"

namespace kalmirox::run {
namespace {

// The action of `signal` now, as a handler address or SIG_DFL / SIG_IGN.
void* actionOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                             : reinterpret_cast<void*>(action.sa_handler);
}

// Sets the signals' actions for the test and puts back what they were after it.
class Dispositions {
 public:
  Dispositions(std::initializer_list<int> signals, void (*handler)(int)) {
    for (int signal : signals) {
      struct sigaction action {};
      action.sa_handler = handler;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, &saved_[static_cast<std::size_t>(signal)]);
      touched_[static_cast<std::size_t>(signal)] = true;
    }
  }
  ~Dispositions() {
    for (int signal = 1; signal < NSIG; ++signal) {
      if (touched_[static_cast<std::size_t>(signal)]) {
        sigaction(signal, &saved_[static_cast<std::size_t>(signal)], nullptr);
      }
    }
  }

 private:
  std::array<struct sigaction, NSIG> saved_{};
  std::array<bool, NSIG> touched_{};
};

// What a caller ignores (nohup's SIGHUP, a background job's SIGINT and SIGQUIT, or
// any other) the watcher leaves ignored, the pause and echo keys' signals
// included; the others it takes while it exists and gives back as they were.
TEST(KeyboardWatcherTest, SignalsIgnoredAtTheStartStayIgnored) {
  const std::initializer_list<int> ignored = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,
                                              SIGTSTP, SIGTTOU, SIGCONT, SIGSEGV};
  const std::initializer_list<int> defaulted = {SIGTERM, SIGUSR2, SIGTTIN, SIGABRT};
  Dispositions callers(ignored, SIG_IGN);
  Dispositions others(defaulted, SIG_DFL);
  {
    KeyboardWatcher watcher;
    watcher.watchPauseAndEchoKeys();
    for (int signal : ignored) EXPECT_EQ(actionOf(signal), SIG_IGN) << signal;
    for (int signal : defaulted) EXPECT_NE(actionOf(signal), SIG_DFL) << signal;
  }
  for (int signal : ignored) EXPECT_EQ(actionOf(signal), SIG_IGN) << signal;
  for (int signal : defaulted) EXPECT_EQ(actionOf(signal), SIG_DFL) << signal;
}

TEST(KeyboardWatcherTest, AContinueAsksForTheTerminalBack) {
  Dispositions found({SIGCONT}, SIG_DFL);
  RunState state;
  KeyboardWatcher watcher;
  ASSERT_EQ(::raise(SIGCONT), 0);
  EXPECT_EQ(state.control.requests.load(), unsigned{failure::resumeRequested});
  state.control.requests.store(0);
}

}  // namespace
}  // namespace kalmirox::run

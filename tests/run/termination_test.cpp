// A termination signal that comes while a step defers it: the handler writes nothing
// and leaves the end to the next check point.
#include <gtest/gtest.h>
#include <signal.h>

#include "console/byte_sink.h"
#include "console/console.h"
#include "failure/failure.h"
#include "run/host_session.h"
#include "run/run_state.h"

namespace kalmirox::run {
namespace {

TEST(TerminationTest, ASignalDuringADeferralWritesNothingAndWaitsForTheNextCheckPoint) {
  // Each of them would otherwise write "listed" and end this process.
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(signal);
    console::StringSink output;
    RunHost host;
    host.console.stream = &output;
    RunState state(host);
    console::writeItem("listed", true);  // collected in the stream's buffer
    KeyboardWatcher watcher;
    {
      failure::TerminationDeferral deferral;
      ASSERT_TRUE(state.control.terminationDeferred.load());
      ASSERT_EQ(::raise(signal), 0);
    }
    EXPECT_FALSE(state.control.terminationDeferred.load());
    EXPECT_EQ(output.bytes(), "");
    EXPECT_EQ(state.control.terminationSignal.load(), signal);
    EXPECT_NE(state.control.requests.load() & failure::terminationRequested, 0u);
    state.control.requests.store(0);  // the check point would end the run by the signal here
  }
}

}  // namespace
}  // namespace kalmirox::run

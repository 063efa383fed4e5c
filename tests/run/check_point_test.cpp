// The check point serving the special keys' requests, on a keyboard in memory.
#include <gtest/gtest.h>
#include <string>

#include "console/console.h"
#include "run/run_state.h"
#include "support/fake_keys.h"
#include "support/fake_screen.h"

namespace kalmirox::run {
namespace {

using support::FakeKeys;

class CheckPointTest : public ::testing::Test {
 protected:
  CheckPointTest() { failure::checkBreak(failure::StepSite{1}); }
  static RunHost withKeyboard(FakeKeys& keys, support::FakeScreen& screen) {
    RunHost host;
    host.console.keyboard = &keys;
    host.console.screen = &screen;
    return host;
  }
  // Runs the check point of step 2 with `asked` pending; true when it ended the run
  // with the break.
  bool breaksWith(unsigned asked) {
    state.control.requests.fetch_or(asked);
    try {
      failure::checkBreak(failure::StepSite{2});
      return false;
    } catch (const failure::RunBreak&) {
      return true;
    }
  }

  FakeKeys keys;
  support::FakeScreen screen{24};
  RunState state{withKeyboard(keys, screen)};
};

TEST_F(CheckPointTest, ABreakRequestEndsTheRunAndDiscardsTheKeysTypedAhead) {
  keys.typedAhead("abc").bytes("de");
  EXPECT_TRUE(breaksWith(failure::breakRequested));
  EXPECT_EQ(keys.unread(), "");
  EXPECT_EQ(state.control.requests.load(), 0u);
  EXPECT_NO_THROW(failure::checkBreak(failure::StepSite{3}));  // served once
}

TEST_F(CheckPointTest, APauseRequestHoldsTheRunAtTheCheckPointUntilAKey) {
  keys.typedAhead("ab").then(FakeKeys::pause).bytes("k");
  EXPECT_FALSE(breaksWith(failure::pauseRequested));
  EXPECT_EQ(keys.unread(), "ab");
  EXPECT_EQ(failure::currentStep(), failure::StepSite{2});
}

TEST_F(CheckPointTest, ABreakAskedForWithAPauseEndsTheRunWithoutHoldingIt) {
  keys.typedAhead("ab").then(FakeKeys::pause).bytes("k");
  EXPECT_TRUE(breaksWith(failure::breakRequested | failure::pauseRequested));
  EXPECT_EQ(keys.unread(), "k");  // no key was waited for; the type-ahead is gone
}

// After a stop the terminal is the run's again: its mode set, its screen repainted,
// once, and the step goes on.
TEST_F(CheckPointTest, AResumeRequestTakesTheTerminalBackAndGoesOn) {
  EXPECT_FALSE(breaksWith(failure::resumeRequested));
  EXPECT_EQ(keys.modeRestores, 1);
  EXPECT_EQ(screen.repaints, 1);
  failure::checkBreak(failure::StepSite{3});
  EXPECT_EQ(screen.repaints, 1);
}

}  // namespace
}  // namespace kalmirox::run

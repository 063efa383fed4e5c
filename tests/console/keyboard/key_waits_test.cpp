// The keyboard's waits outside the line input, on a keyboard in memory: the pause
// at a check point and the key prompt at the end of the run.
#include <gtest/gtest.h>
#include <string>

#include "console/console_state.h"
#include "run/run_state.h"
#include "support/fake_keys.h"
#include "support/fake_screen.h"

namespace kalmirox::console {
namespace {

using support::FakeKeys;

class KeyWaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleSetup setup;
    setup.keyboard = &keys;
    setup.screen = &screen;
    theConsole().setUp(setup);
  }
  unsigned requests() const { return state_.control.requests.load(); }

  support::FakeScreen screen{24};  // outlives the run's console, which flushes it at its end
  run::RunState state_;
  FakeKeys keys;
};

TEST_F(KeyWaitsTest, APauseEndsWithTheFirstKeyTypedWhileTheTypeAheadStaysAhead) {
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"a letter", "k"},
      {"Enter", "\r"},
      {"an arrow key, sequence and all", "\x1b[A"},
      {"a lone Esc", "\x1b"},
      {"a UTF-8 letter, both bytes", "\xc3\xa4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys = FakeKeys();
    keys.typedAhead("ab").then(FakeKeys::pause).bytes(c.key).then(FakeKeys::pause).bytes("z");
    holdForPause();
    EXPECT_EQ(keys.unread(), "abz");  // the key swallowed, the type-ahead kept in order
    EXPECT_EQ(keys.discards, 0);
  }
}

TEST_F(KeyWaitsTest, InsDoesNotEndThePause) {
  keys.then(FakeKeys::pause).bytes("\x1b[2~").then(FakeKeys::pause).bytes("k").bytes("z");
  holdForPause();
  EXPECT_EQ(keys.unread(), "z");  // Ins passed over, "k" ended the pause
}

TEST_F(KeyWaitsTest, ABreakEndsThePauseAndIsTakenBackWhileASecondPauseDoesNothing) {
  keys.then(FakeKeys::requestPause).then(FakeKeys::pause).then(FakeKeys::requestBreak).bytes("k");
  holdForPause();
  EXPECT_EQ(keys.unread(), "k");  // no key was needed
  EXPECT_EQ(requests(), 0u);      // neither request is left for the next check point
}

TEST_F(KeyWaitsTest, WithoutAKeyboardThePauseHoldsNothing) {
  theConsole().setUp(ConsoleSetup{});
  keys.then(FakeKeys::pause).bytes("k");
  holdForPause();
  EXPECT_EQ(keys.unread(), "k");
}

TEST_F(KeyWaitsTest, TheKeyPromptDiscardsTheTypeAheadAndWaitsForANewKey) {
  keys.typedAhead("abc").bytes("de").then(FakeKeys::pause).then(FakeKeys::requestBreak);
  keys.then(FakeKeys::pause).bytes("\x1b[2~").bytes("z");
  awaitAnyKey();
  EXPECT_EQ(keys.discards, 1);
  EXPECT_EQ(keys.unread(), "z");  // the break did not end the wait; Ins, a key, did
}

// A stop that ends while a wait lasts: the terminal is taken back there and then,
// and the wait goes on for its key.
TEST_F(KeyWaitsTest, TheEndOfAStopTakesTheTerminalBackAndTheWaitGoesOn) {
  struct Case {
    const char* name;
    void (*wait)();
  };
  const Case cases[] = {{"the pause", holdForPause}, {"the key prompt", awaitAnyKey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys = FakeKeys();
    screen.repaints = 0;
    keys.then(FakeKeys::pause).then(FakeKeys::requestResume).then(FakeKeys::pause).bytes("kz");
    c.wait();
    EXPECT_EQ(keys.modeRestores, 1);
    EXPECT_EQ(screen.repaints, 1);
    EXPECT_EQ(keys.unread(), "z");  // "k" ended the wait
    EXPECT_EQ(requests(), 0u);
  }
}

}  // namespace
}  // namespace kalmirox::console

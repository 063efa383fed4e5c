// The failure core on its own: the step a failure names, the check point handing
// the special keys' requests to the server installed for them, and the checked
// arithmetic.
#include "failure/failure.h"

#include <gtest/gtest.h>
#include <vector>

#include "support/run_failure.h"

namespace kalmirox::failure {
namespace {

// A run's control, installed for the test, with a server that records what it got.
class FailureCoreTest : public ::testing::Test {
 protected:
  FailureCoreTest() {
    detail::activeControl = &control;
    served.clear();
    control.serveRequests = [](unsigned requests) { served.push_back(requests); };
  }
  ~FailureCoreTest() override { detail::activeControl = nullptr; }

  static inline std::vector<unsigned> served;
  Control control;
};

TEST_F(FailureCoreTest, AFailureNamesTheStepOfTheLastCheckPoint) {
  checkBreak(StepSite{0x0042});
  try {
    addInt16(32767, 1);
    FAIL() << "no overflow";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::ordinary);
    EXPECT_EQ(failure.code(), FailureCode::overflow);
    EXPECT_EQ(failure.site(), StepSite{0x0042});
  }
}

TEST_F(FailureCoreTest, ACheckPointHandsThePendingRequestsToTheServerAllAtOnce) {
  checkBreak(StepSite{1});
  EXPECT_TRUE(served.empty());  // nothing pending, nothing served
  control.requests.fetch_or(pauseRequested | printerEchoToggleRequested);
  checkBreak(StepSite{2});
  EXPECT_EQ(served, (std::vector<unsigned>{pauseRequested | printerEchoToggleRequested}));
  EXPECT_EQ(control.requests.load(), 0u);
  EXPECT_EQ(currentStep(), StepSite{2});
  checkBreak(StepSite{3});
  EXPECT_EQ(served.size(), 1u);  // served once

  control.serveRequests = nullptr;  // none installed: the requests are dropped
  control.requests.fetch_or(breakRequested);
  EXPECT_NO_THROW(checkBreak(StepSite{4}));
  EXPECT_EQ(control.requests.load(), 0u);
}

TEST_F(FailureCoreTest, TakingRequestsBackGivesThoseThatWerePending) {
  control.requests.fetch_or(breakRequested | printerEchoToggleRequested);
  EXPECT_EQ(takeRequests(breakRequested | pauseRequested), unsigned{breakRequested});
  EXPECT_EQ(control.requests.load(), unsigned{printerEchoToggleRequested});
}

TEST_F(FailureCoreTest, CheckedArithmeticFailsOutsideSixteenAndThirtyTwoBits) {
  EXPECT_EQ(addInt16(32766, 1), 32767);
  EXPECT_EQ(addInt16(-32767, -1), -32768);
  EXPECT_FAILURE(addInt16(-32768, -1), FailureCode::overflow);
  EXPECT_EQ(addInt32(2147483646, 1), 2147483647);
  EXPECT_EQ(addInt32(-2147483647, -1), -2147483647 - 1);
  EXPECT_FAILURE(addInt32(2147483647, 1), FailureCode::overflow);
  EXPECT_FAILURE(addInt32(-2147483647 - 1, -1), FailureCode::overflow);
  EXPECT_EQ(toInt16(-32768), -32768);
  EXPECT_EQ(toInt16(32767), 32767);
  EXPECT_FAILURE(toInt16(32768), FailureCode::overflow);
  EXPECT_FAILURE(toInt16(-32769), FailureCode::overflow);
}

}  // namespace
}  // namespace kalmirox::failure

// Which failure a call ends the run with, for the unit tests of the code that
// raises them:
//
//   EXPECT_FAILURE(repeatByte(101, "a"), FailureCode::outOfStringSpace);
//   EXPECT_EQ(failureOf([&] { fields.create(0); }), FailureCode::subscriptOutOfRange);
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>

#include "failure/failure.h"

namespace kalmirox::failure {

// A failure code in a test's message as its number, not as a raw byte.
inline void PrintTo(FailureCode code, std::ostream* out) { *out << "failure " << int(code); }

}  // namespace kalmirox::failure

namespace kalmirox::support {

// Runs `call` and gives the code of the failure it raised, or nothing when it
// returned.
template <typename Call>
std::optional<failure::FailureCode> failureOf(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const failure::RunFailure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

}  // namespace kalmirox::support

// Expects `expression` to raise the failure `expected`, a failure::FailureCode.
#define EXPECT_FAILURE(expression, expected)                             \
  EXPECT_EQ(::kalmirox::support::failureOf([&] { (void)(expression); }), \
            std::optional<::kalmirox::failure::FailureCode>(expected))   \
      << #expression

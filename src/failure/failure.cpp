// Raising failures, the check point's serving and the checked arithmetic of the
// tool's own logic.
#include "failure/failure.h"

#include <limits>
#include <string>
#include <utility>

namespace kalmirox::failure {

// The run's parts that check points, failures and the end notes act on; the run's
// state (run/run_state.h) installs them while it exists.
Control* detail::activeControl = nullptr;
EndNotes* detail::activeEndNotes = nullptr;

void raiseFailure(FailureCode code) { throw RunFailure::ordinary(code, currentStep()); }

void noteForStandardError(std::string_view what) {
  std::string line = "kalmirox: ";
  line.append(what).append("\n");
  detail::activeEndNotes->lines.push_back(std::move(line));
}

void detail::servePendingRequests() {
  // Taking and clearing the bits in one atomic step keeps a request that arrives meanwhile for the
  // next check point; it comes first because the server may leave by throwing.
  const unsigned requests = activeControl->requests.exchange(0, std::memory_order_relaxed);
  if (activeControl->serveRequests != nullptr) activeControl->serveRequests(requests);
}

void serveRequestsNow(unsigned bits) {
  const unsigned requests = takeRequests(bits);
  if (requests != 0 && detail::activeControl->serveRequests != nullptr) {
    detail::activeControl->serveRequests(requests);
  }
}

void prepareForWait() {
  if (OutputShower show = detail::activeControl->showOutput; show != nullptr) show();
  serveRequestsNow();
}

std::int16_t addInt16(std::int16_t a, std::int16_t b) {
  // Widened to 32 bits the sum cannot overflow: 32767 + 1 gives 32768, which toInt16 then refuses.
  return toInt16(std::int32_t{a} + std::int32_t{b});
}

std::int32_t addInt32(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  // The builtin detects overflow without the undefined behaviour of a plain signed addition.
  if (__builtin_add_overflow(a, b, &sum)) raiseFailure(FailureCode::overflow);
  return sum;
}

std::int16_t toInt16(std::int32_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    raiseFailure(FailureCode::overflow);
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace kalmirox::failure

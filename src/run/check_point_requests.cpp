/*
 * Turns the request bits handed over into actions, in a fixed order. A termination does not return
 * and a break leaves by exception, so the bits tested after either of them go unserved.
 */
#include "run/check_point_requests.h"

#include "console/console.h"
#include "failure/failure.h"
#include "run/host_session.h"

namespace kalmirox::run {

void serveCheckPointRequests(unsigned requests) {
  if ((requests & failure::terminationRequested) != 0) {
    endByTermination(failure::detail::activeControl->terminationSignal);
  }
  if ((requests & failure::resumeRequested) != 0) console::resumeTerminal();
  if ((requests & failure::printerEchoToggleRequested) != 0) console::togglePrinterEcho();
  if ((requests & failure::breakRequested) != 0) {
    console::discardTypeAhead();
    throw failure::RunBreak{};
  }
  if ((requests & failure::pauseRequested) != 0) console::holdForPause();
}

}  // namespace kalmirox::run

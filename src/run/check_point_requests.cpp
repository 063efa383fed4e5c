#include "run/check_point_requests.h"

#include "console/console.h"
#include "failure/failure.h"
#include "run/host_session.h"

namespace kalmirox::run {

void serveCheckPointRequests(unsigned requests) {
  if ((requests & terminationRequested) != 0) {
    endByTermination(detail::activeControl->terminationSignal);
  }
  if ((requests & resumeRequested) != 0) console::resumeTerminal();
  if ((requests & printerEchoToggleRequested) != 0) console::togglePrinterEcho();
  if ((requests & breakRequested) != 0) {
    console::discardTypeAhead();
    throw RunBreak{};
  }
  if ((requests & pauseRequested) != 0) console::holdForPause();
}

}  // namespace kalmirox::run

// Serving the special keys' requests at a check point.
#include "console/console.h"
#include "run/host_session.h"
#include "run/run.h"

namespace kalmirox::run::detail {

// A termination comes before everything else; a break asked for together with a
// pause ends the run without holding it first.
void serveRequests() {
  unsigned requests = activeControl->requests.exchange(0, std::memory_order_relaxed);
  if ((requests & terminationRequested) != 0) endByTermination(activeControl->terminationSignal);
  if ((requests & printerEchoToggleRequested) != 0) console::theConsole().togglePrinterEcho();
  if ((requests & breakRequested) != 0) {
    console::discardTypeAhead();
    throw RunBreak{};
  }
  if ((requests & pauseRequested) != 0) console::holdForPause();
}

}  // namespace kalmirox::run::detail

// Serving the special keys' requests at a check point.
#include "console/console.h"
#include "run/host_session.h"
#include "run/run.h"

namespace kalmirox::run::detail {

void serveRequests() {
  unsigned requests = activeControl->requests.exchange(0, std::memory_order_relaxed);
  if ((requests & printerEchoToggleRequested) != 0) console::theConsole().togglePrinterEcho();
  if ((requests & pauseRequested) != 0) holdForPause();
  if ((requests & breakRequested) != 0) {
    discardTypeAhead();
    throw RunBreak{};
  }
}

}  // namespace kalmirox::run::detail

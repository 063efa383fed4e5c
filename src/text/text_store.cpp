#include "text/text_store.h"

namespace kalmirox::text {

// The run's store; the run's state (run/run_state.h) installs it while it exists.
TextStore* detail::activeStore = nullptr;

}  // namespace kalmirox::text

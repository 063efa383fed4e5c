#include "support/fault_shim.h"

namespace kalmirox::support {
namespace {

// The fault's variables, for the shim wherever it is loaded.
Invocation& describeFault(Invocation& invocation, const Fault& fault) {
  invocation.env("KALMIROX_FAULT_FUNCTION", fault.function)
      .env("KALMIROX_FAULT_CALL", std::to_string(fault.call))
      .env("KALMIROX_FAULT_COUNT", std::to_string(fault.count))
      .env("KALMIROX_FAULT_ERRNO", fault.error)
      // A sanitizer runtime wants to be loaded first; the shim comes before it.
      .env("ASAN_OPTIONS", "verify_asan_link_order=0");
  if (!fault.path.empty()) invocation.env("KALMIROX_FAULT_PATH", fault.path);
  if (fault.fd) invocation.env("KALMIROX_FAULT_FD", std::to_string(*fault.fd));
  return invocation;
}

}  // namespace

std::filesystem::path faultShimLibrary() { return KALMIROX_FAULT_SHIM; }

Invocation withFault(Invocation invocation, const Fault& fault) {
  describeFault(invocation, fault).env("LD_PRELOAD", faultShimLibrary().string());
  return invocation;
}

Invocation toolInShellWithFault(const std::string& script, const Fault& fault) {
  // The loader reads LD_PRELOAD when a program starts: exported here, it reaches
  // the programs the shell starts, not the shell that is running already.
  Invocation shell =
      Invocation::toolInShell("export LD_PRELOAD='" + faultShimLibrary().string() + "'\n" + script);
  describeFault(shell, fault);
  return shell;
}

}  // namespace kalmirox::support

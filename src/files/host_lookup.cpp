#include "files/host_lookup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/text.h"

namespace kalmirox::files {
namespace {

bool sameIgnoringCase(std::string_view entry, std::string_view component) {
  return std::equal(entry.begin(), entry.end(), component.begin(), component.end(),
                    [](char e, char c) { return text::upperCased(e) == c; });
}

std::string joinedPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::optional<std::string> matchEntry(std::span<const std::string> entries,
                                      std::string_view component) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == component) return entry;
    if (sameIgnoringCase(entry, component) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::string locateOnHost(const HostRoute& route, FileSystem& host) {
  std::string path = route.startDirectory;
  for (std::size_t i = 0; i < route.components.size(); ++i) {
    const std::string& component = route.components[i];
    // The exact spelling is the listing's first choice: where the host has it, the
    // directory is not listed. A directory of thousands of tables cost each run a
    // listing of them all (2.7 times pgdbf's start, 3000 names).
    if (std::string exact = joinedPath(path, component); host.hasEntry(exact)) {
      path = std::move(exact);
      continue;
    }
    bool isFile = i + 1 == route.components.size() && !route.namesDirectory;
    std::optional<std::string> entry;
    if (std::optional<std::vector<std::string>> listing = host.listDirectory(path)) {
      entry = matchEntry(*listing, component);
      if (!entry && !isFile) run::raiseFailure(run::FailureCode::pathNotFound);
    }
    path = joinedPath(path, entry ? *entry : component);
  }
  return path;
}

}  // namespace kalmirox::files

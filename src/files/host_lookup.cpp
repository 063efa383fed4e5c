#include "files/host_lookup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "files/open_file_table.h"
#include "text/text.h"

namespace kalmirox::files {
namespace {

using run::FailureCode;
using run::raiseFailure;

bool sameIgnoringCase(std::string_view entry, std::string_view spelling) {
  return std::equal(entry.begin(), entry.end(), spelling.begin(), spelling.end(),
                    [](char e, char c) { return text::upperCased(e) == c; });
}

std::string joinedPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The spellings of a component, in the order they are tried, and the one a
// missing file may be created under: the one place that decides both.
struct Spellings {
  std::vector<std::string_view> tried;
  std::optional<std::string_view> creatable;
};

Spellings spellingsOf(const NameComponent& component) {
  Spellings spellings;
  if (component.dosForm) {
    spellings.tried.push_back(*component.dosForm);
    spellings.creatable = *component.dosForm;
  }
  if (!component.dosForm || *component.dosForm != component.written) {
    spellings.tried.push_back(component.written);
  }
  return spellings;
}

// What the look-up found of a component in one directory.
struct Found {
  std::optional<std::string> entry;  // the host's name
  std::size_t spelling = 0;          // the index of the spelling that found it
  // Whether the whole directory was seen (listed), so that a spelling not found
  // is not there in any case.
  bool sawWholeDirectory = false;
};

Found findEntry(const std::string& directory, const std::vector<std::string_view>& spellings,
                FileSystem& host) {
  // The exact first spelling is the listing's first choice: where the host has it,
  // the directory is not listed, so a run in a directory of thousands of tables does
  // not read all their names.
  if (host.hasEntry(joinedPath(directory, spellings.front()))) {
    return {std::string(spellings.front()), 0, false};
  }
  if (std::optional<std::vector<std::string>> listing = host.listDirectory(directory)) {
    for (std::size_t i = 0; i < spellings.size(); ++i) {
      if (std::optional<std::string> entry = matchEntry(*listing, spellings[i])) {
        return {std::move(entry), i, true};
      }
    }
    return {std::nullopt, 0, true};
  }
  for (std::size_t i = 1; i < spellings.size(); ++i) {
    if (host.hasEntry(joinedPath(directory, spellings[i]))) {
      return {std::string(spellings[i]), i, false};
    }
  }
  return {std::nullopt, 0, false};
}

}  // namespace

std::optional<std::string> matchEntry(std::span<const std::string> entries,
                                      std::string_view spelling) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == spelling) return entry;
    if (sameIgnoringCase(entry, spelling) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

HostPlace locateOnHost(const HostRoute& route, FileSystem& host) {
  // Whether DOS could hold the name as it is, each component in its 8+3 form.
  const bool dosName = std::all_of(route.components.begin(), route.components.end(),
                                   [](const NameComponent& c) { return c.dosForm.has_value(); });
  HostPlace place{route.startDirectory, false};
  std::size_t characters = 0;  // of the spellings looked up, for the length limit
  for (std::size_t i = 0; i < route.components.size(); ++i) {
    const bool isFile = i + 1 == route.components.size() && !route.namesDirectory;
    const Spellings spellings = spellingsOf(route.components[i]);
    Found found = findEntry(place.path, spellings.tried, host);
    std::string_view spelling;
    std::string_view name;
    if (found.entry) {
      spelling = spellings.tried[found.spelling];
      name = *found.entry;
    } else if (isFile) {
      if (!spellings.creatable) raiseFailure(FailureCode::badFileName);
      spelling = name = *spellings.creatable;
    } else if (found.sawWholeDirectory) {
      raiseFailure(dosName ? FailureCode::pathNotFound : FailureCode::badFileName);
    } else {
      spelling = name = spellings.tried.front();  // the host's open judges it
    }
    characters += spelling.size();
    place.path = joinedPath(place.path, name);
    place.mayCreate = isFile && spellings.creatable.has_value();
  }
  if (resolvedNameLength(route.components.size(), characters) > maxResolvedNameLength) {
    raiseFailure(FailureCode::badFileName);
  }
  return place;
}

}  // namespace kalmirox::files

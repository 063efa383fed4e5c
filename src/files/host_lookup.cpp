#include "files/host_lookup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "files/open_file_table.h"
#include "files/refusals.h"
#include "text/text.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using failure::raiseFailure;

// The tool's names are code page 437, the host's UTF-8: a spelling is asked for
// on the host in UTF-8, and an entry is compared with a spelling as code page 437
// (its bytes that are no UTF-8 as they are), the letters held in both cases
// matching either case. An entry with a character the code page lacks matches
// only exactly: that character reads as one no spelling holds.
std::string hostName(std::string_view spelling) { return text::utf8FromCp437(spelling); }

bool sameIgnoringCase(std::string_view entry, std::string_view spelling) {
  const std::string bytes = text::cp437FromUtf8(entry);
  auto capital = [](char c) { return text::cp437Capital(static_cast<std::uint8_t>(c)); };
  return std::equal(bytes.begin(), bytes.end(), spelling.begin(), spelling.end(),
                    [&](char e, char c) { return capital(e) == capital(c); });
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
  // Whether the whole directory was seen (listed, or found not to be there), so
  // that a spelling not found is not there in any case.
  bool sawWholeDirectory = false;
};

std::string lowerCasedSpelling(std::string_view spelling) {
  std::string lower(spelling);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(text::cp437Small(static_cast<std::uint8_t>(c)));
  });
  return hostName(lower);
}

// Where a directory cannot be listed, only names asked for one by one can be
// seen: each spelling as built, then lower-cased (as Unix programs name these
// files), by the status of the entry, which needs no right to read the directory.
Found findUnlisted(const std::string& directory, const std::vector<std::string_view>& spellings,
                   FileSystem& host) {
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    const std::string built = hostName(spellings[i]);
    const std::string lower = lowerCasedSpelling(spellings[i]);
    // The first spelling as built was asked for before the listing.
    if (i > 0 && host.hasEntry(joinedPath(directory, built))) return {built, i, false};
    if (lower != built && host.hasEntry(joinedPath(directory, lower))) {
      return {lower, i, false};
    }
  }
  return {};
}

// A directory that is not there (or is no directory) is seen whole: it holds nothing.
bool listedWhole(const ListOutcome& listing) {
  if (listing.error == 0) return true;
  const Refusal refusal = refusalOf(listing.error);
  return refusal == Refusal::missingFile || refusal == Refusal::missingPath;
}

Found findEntry(const std::string& directory, const std::vector<std::string_view>& spellings,
                FileSystem& host) {
  // The exact first spelling is the listing's first choice: where the host has it,
  // the directory is not listed, so a run in a directory of thousands of tables does
  // not read all their names.
  if (std::string first = hostName(spellings.front());
      host.hasEntry(joinedPath(directory, first))) {
    return {std::move(first), 0, false};
  }
  const ListOutcome listing = host.listDirectory(directory);
  if (!listedWhole(listing)) return findUnlisted(directory, spellings, host);
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    if (std::optional<std::string> entry = matchEntry(listing.names, spellings[i])) {
      return {std::move(entry), i, true};
    }
  }
  return {std::nullopt, 0, true};
}

}  // namespace

std::optional<std::string> matchEntry(std::span<const std::string> entries,
                                      std::string_view spelling) {
  const std::string exact = hostName(spelling);
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == exact) return entry;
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
    std::string name;
    if (found.entry) {
      spelling = spellings.tried[found.spelling];
      name = std::move(*found.entry);
    } else if (!found.sawWholeDirectory) {
      // What the directory holds is unknown: the component may be there in a
      // spelling not asked for, and nothing is made beside it.
      raiseFailure(FailureCode::pathFileAccessError);
    } else if (isFile) {
      if (!spellings.creatable) raiseFailure(FailureCode::badFileName);
      spelling = *spellings.creatable;
      name = hostName(spelling);
    } else {
      raiseFailure(dosName ? FailureCode::pathNotFound : FailureCode::badFileName);
    }
    characters += spelling.size();
    place.path = joinedPath(place.path, name);
    // A missing file is made only where the look-up knows what the directory holds
    // (it saw it whole), or under the entry it found as built (gone by the open, or
    // a link that leads nowhere).
    place.mayCreate = isFile && spellings.creatable &&
                      (found.sawWholeDirectory || name == hostName(*spellings.creatable));
  }
  if (resolvedNameLength(route.components.size(), characters) > maxResolvedNameLength) {
    raiseFailure(FailureCode::badFileName);
  }
  return place;
}

}  // namespace kalmirox::files

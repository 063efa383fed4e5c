// From a DOS file name to the place on the host where it is looked up: the device
// names, the drive, the current directory and the checks on every character and
// component. Pure code: the only thing it asks of the host is its current
// directory, through the function it is given.
//
// Host mapping: C: (or no drive) is the only drive. An absolute name is rooted at
// the host's "/", a relative one at the process's current directory, which is
// taken as it stands and is not checked. "\" and "/" both separate components.
//
// Blanks at the end of a component's name part or extension are padding, as DOS
// pads 8+3 names: they are dropped before the 8+3 rule and the length limit, so
// "CUST  .DBF" is looked up as CUST.DBF. Blanks inside a part stay.
//
// The 129-character limit counts what the name contributes: the resolved name is
// counted as "C:\" followed by the name's own components (upper-cased, with the
// dots the 8+3 rule inserts, "." and ".." already applied) joined by "\", that is
// as if the current directory were the root. A relative name thus has the same
// limit wherever the run was started.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace kalmirox::files {

// The longest name part of a component; a "." is inserted before a ninth character.
constexpr std::size_t maxNamePartLength = 8;

// The failure that opening a device name gives, or nullopt when the name is no
// device name: its fifth character is ":" and its first four, in any case, are
// KYBD SCRN CONS LPT1 LPT2 LPT3 (failure 54), COM1 COM2 (64) or PIPE (68).
std::optional<run::FailureCode> deviceOutcome(std::string_view name);

// Where a resolved name is looked up on the host.
struct HostRoute {
  // The absolute host directory the lookup starts from: "/" or the current
  // directory (less the components a leading ".." removed from it), as it stands.
  std::string startDirectory;
  // The name's own components, upper-cased and checked, each to be looked up in
  // the directory before it.
  std::vector<std::string> components;
  // True when the name has no file component: it ends in a separator, in "." or
  // "..", or right after the drive. It then names a directory.
  bool namesDirectory = false;
  // "C:\" and the components joined by "\": what the length limit counts.
  std::string resolvedName;
};

// Returns the current directory as an absolute host path, nullopt when the host
// cannot report it.
using CurrentDirectory = std::function<std::optional<std::string>()>;

// Resolves a name that is no device name. Failure 68 for a drive other than C:
// and when the current directory is needed but cannot be reported; failure 64
// for a character below 32, '"', one of +,:;<=>[]| (a ":" is valid only as the
// drive separator), "*" or "?", an empty component between separators, a
// component whose name part is empty once its padding is dropped ("   .DBF"), a
// component that begins with "." and is not "." or "..", a second "." in a
// component (the one inserted before a ninth character included), ".." with no
// component before it, and a resolved name longer than 129 characters.
// REQUIRES: name is not empty.
HostRoute resolveName(std::string_view name, const CurrentDirectory& currentDirectory);

}  // namespace kalmirox::files

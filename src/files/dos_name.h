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
// Long names: this host's names are not held to the 8+3 form. A component that
// form refuses (a second ".", one that begins with "." and is not "." or "..") is
// no failure here: it keeps only its spelling as written, which the look-up tries
// (files/host_lookup.h). Every other check refuses the name at once.
//
// The 129-character limit counts what the name contributes: the resolved name,
// "C:\" followed by the name's own components (upper-cased, "." and ".." already
// applied) joined by "\", as if the current directory were the root, so a
// relative name has the same limit wherever the run was started. It counts each
// component in the spelling it is looked up in; here, before the look-up, the name
// is refused when even its shortest spellings (as written) pass the limit.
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
std::optional<failure::FailureCode> deviceOutcome(std::string_view name);

// One component of the name, upper-cased and without its padding, in the
// spellings the look-up may try.
struct NameComponent {
  // Its 8+3 form: a "." inserted before a ninth character of the name part.
  // Nothing when that form refuses it: a second "." (the inserted one included), a
  // "." at its start.
  std::optional<std::string> dosForm;
  // As written, with no "." inserted: a long name the host may hold.
  std::string written;
  friend bool operator==(const NameComponent&, const NameComponent&) = default;
};

// Where a resolved name is looked up on the host.
struct HostRoute {
  // The absolute host directory the lookup starts from: "/" or the current
  // directory (less the components a leading ".." removed from it), as it stands.
  std::string startDirectory;
  // The name's own components, checked, each to be looked up in the directory
  // before it.
  std::vector<NameComponent> components;
  // True when the name has no file component: it ends in a separator, in "." or
  // "..", or right after the drive. It then names a directory.
  bool namesDirectory = false;
};

// The length of a resolved name: "C:\" followed by `count` components of
// `characters` characters in all, joined by "\".
constexpr std::size_t resolvedNameLength(std::size_t count, std::size_t characters) {
  return 3 + characters + (count > 0 ? count - 1 : 0);
}

// Returns the current directory as an absolute host path, nullopt when the host
// cannot report it.
using CurrentDirectory = std::function<std::optional<std::string>()>;

// Resolves a name that is no device name. Failure 68 for a drive other than C:
// and when the current directory is needed but cannot be reported; failure 64
// for a character below 32, '"', one of +,:;<=>[]| (a ":" is valid only as the
// drive separator), "*" or "?", an empty component between separators, a
// component whose name part is empty once its padding is dropped ("   .DBF"),
// ".." with no component before it or after a component the 8+3 form refuses
// (which is never looked up), and a name whose components as written pass the
// 129-character limit.
// REQUIRES: name is not empty.
HostRoute resolveName(std::string_view name, const CurrentDirectory& currentDirectory);

}  // namespace kalmirox::files

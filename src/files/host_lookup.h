// Finding a resolved DOS name among the host's case-sensitive names.
//
// Each component is looked up in its host directory without regard to the case
// of a to z and of the code page 437 letters held in both cases (ä ö ü é å æ ñ ç):
// an entry spelled exactly like the (upper-cased) spelling is preferred, else the
// first of the entries that match in any case, in byte order. The tool's names are
// code page 437 bytes, the host's UTF-8: every name asked for, found or created on
// the host is the spelling in UTF-8 (text/cp437.h), while the limits count the
// spelling's own characters.
//
// Spellings: a component is looked up in its 8+3 form first, so that everything
// the described opening finds is found as before; where that form differs from
// the component as written (a "." inserted before a ninth character) or refuses it
// (a second ".", a leading "."), as written next: a long name the host holds is
// used. What is found in no spelling has the described opening's outcome: a file
// is created only under its 8+3 form, and one that form refuses is failure 64, so
// nothing is made under a name DOS could not hold; a missing directory is failure
// 76, or 64 when the 8+3 form refuses any component of the name (the described
// opening refuses the whole name). The 129-character limit counts each component
// in the spelling it was found or made in.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/dos_name.h"
#include "files/file_system.h"

namespace kalmirox::files {

// The entry that `spelling` (code page 437, upper-cased) names among `entries`, the
// host's UTF-8 names; nullopt when none does.
std::optional<std::string> matchEntry(std::span<const std::string> entries,
                                      std::string_view spelling);

// Where the opening opens a route's file on the host.
struct HostPlace {
  std::string path;
  // Whether the opening may create the file there when the host reports it missing.
  bool mayCreate = false;
};

// The host place of `route`. A spelling that the host has exactly is taken without
// listing its directory, as the listing would prefer it. In a directory that cannot
// be listed (a refusal to open or to read it; one that is not there holds nothing)
// each spelling is asked for as built and lower-cased; what none of them finds is
// unknown, not missing: failure 75, and nothing is created. A missing file may be
// created only where its directory was seen whole, or under the entry found.
// Failure 76 (or 64, above) for a directory component that a listed directory
// lacks, 64 for a missing file that may not be created, 64 for a resolved name of
// more than 129 characters.
HostPlace locateOnHost(const HostRoute& route, FileSystem& host);

}  // namespace kalmirox::files

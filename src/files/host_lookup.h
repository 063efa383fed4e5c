// Finding a resolved DOS name among the host's case-sensitive names.
//
// Each component is looked up in its host directory without regard to the case
// of a to z: an entry spelled exactly like the (upper-cased) component is
// preferred, else the first of the entries that match in any case, in byte order.
// A directory component that is not there is failure 76; a file component that is
// not there keeps the upper-cased name, under which the opening creates it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/dos_name.h"
#include "files/file_system.h"

namespace kalmirox::files {

// The entry that `component` (upper-cased) names among `entries`, nullopt when none does.
std::optional<std::string> matchEntry(std::span<const std::string> entries,
                                      std::string_view component);

// The host path for `route`. A component that the host has in the exact spelling
// is taken without listing its directory, as the listing would prefer it. A
// directory that cannot be listed is not searched: the component is passed on as
// it is, and the host's open judges it.
// Failure 76 when a directory component is missing from a listed directory.
std::string locateOnHost(const HostRoute& route, FileSystem& host);

}  // namespace kalmirox::files

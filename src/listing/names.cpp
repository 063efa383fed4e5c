#include "listing/names.h"

#include <algorithm>
#include <string_view>

namespace kalmirox::listing {

using namespace text;

namespace {

constexpr std::string_view separators = "\\/";

// The length of `name` up to, not including, the first "." of the file's own name,
// the part behind the last separator ("\", "/" or the drive's ":"); the whole
// length when that part has no ".". A "." in a directory stays in the name.
std::int16_t baseNameLength(std::string_view name) {
  std::size_t ownName = name.find_last_of(separators);
  if (ownName != std::string_view::npos) {
    ++ownName;
  } else {
    ownName = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  }
  return static_cast<std::int16_t>(std::min(name.find('.', ownName), name.size()));
}

}  // namespace

TextValue commandTail(std::string_view commandLine) {
  std::string_view tail = commandLine;
  tail.remove_prefix(std::min(tail.find_first_not_of(' '), tail.size()));
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  tail = tail.substr(0, static_cast<std::size_t>(maxTextLength));
  return upperCase(tail);
}

TextValue tableFileName(TextArg name) {
  TextValue upper = upperCase(std::move(name));
  std::int16_t base = baseNameLength(upper.view());
  // Only a name that is cut makes a copy of its first bytes: a text as long as the
  // whole name would take its room for nothing, and a long name would run out of
  // room here before the opening refuses it.
  if (base == upper.length()) return concatText(upper, ".DBF");
  return concatText(leftmostBytes(upper, base), ".DBF");
}

TextValue memoFileName(TextArg tableFileName) {
  std::int16_t base = baseNameLength(tableFileName.view());
  return concatText(leftmostBytes(std::move(tableFileName), base), ".DBT");
}

}  // namespace kalmirox::listing

#include "listing/names.h"

#include <algorithm>
#include <string_view>

#include "run/run.h"

namespace kalmirox::listing {

using namespace text;

TextValue commandTail() {
  std::string_view tail = run::hostCommandLine();
  tail.remove_prefix(std::min(tail.find_first_not_of(' '), tail.size()));
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  tail = tail.substr(0, static_cast<std::size_t>(maxTextLength));
  return upperCase(tail);
}

TextValue tableFileName(TextArg name) {
  TextValue upper = upperCase(std::move(name));
  std::int16_t dot = findText(upper, ".");
  if (dot > 0) return concatText(leftmostBytes(upper, static_cast<std::int16_t>(dot - 1)), ".DBF");
  return concatText(upper, ".DBF");
}

TextValue memoFileName(TextArg tableFileName) {
  std::int16_t dot = findText(tableFileName.view(), ".");
  return concatText(leftmostBytes(std::move(tableFileName), static_cast<std::int16_t>(dot - 1)),
                    ".DBT");
}

}  // namespace kalmirox::listing

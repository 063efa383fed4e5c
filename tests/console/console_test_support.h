// What the console tests share: a text item from a test's string, and a screen row
// as the test expects to see it.
#pragma once

#include <string>
#include <string_view>

#include "console/console_state.h"

namespace kalmirox::console {

// A text item from a test's string.
inline void writeText(const std::string& bytes, bool lineEnd) {
  writeItem(std::string_view(bytes), lineEnd);
}

// A row's cells as text: cells never written (0) as blanks, trailing blanks cut.
inline std::string shownRow(std::string cells) {
  for (char& cell : cells) {
    if (cell == '\0') cell = ' ';
  }
  return cells.substr(0, cells.find_last_not_of(' ') + 1);
}

}  // namespace kalmirox::console

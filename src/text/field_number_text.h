// The numeric field shortcut's decision, inside the text module, apart from
// text::fieldNumberText so that a test can see which texts take the shortcut.
#pragma once

#include <optional>

#include "text/number_parts.h"

namespace kalmirox::text::detail {

// When formatDouble(readNumber(text) / 10^decimalPower) prints the plain text's own
// digits (text/field_number_text.cpp shows when): the digit index before which the
// value's point then stands. Nothing when that is not shown.
// REQUIRES: 0 <= decimalPower <= 9.
std::optional<int> ownDigitsPoint(const PlainDecimal& plain, int decimalPower);

}  // namespace kalmirox::text::detail

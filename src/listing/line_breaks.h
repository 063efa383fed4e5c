// The line breaks of memo texts as the console shows them.
#pragma once

#include "text/text.h"

namespace kalmirox::listing {

// Removes every byte 10 (line feed) and turns every byte 141 (the soft line break's
// first byte) into 13: a hard break 13 10 and a soft break 141 10 both become a
// single 13, a lone 10 disappears. No other byte changes. One pass over the text.
void convertLineBreaks(text::TextValue& s);

}  // namespace kalmirox::listing

// The names a run works with: the command tail, and the table and memo file names
// made from the name of a table.
#pragma once

#include "text/text.h"

namespace kalmirox::listing {

// The command tail: the host's command line with its leading blanks skipped, up to
// the first CR or NUL, "a" to "z" made capitals. Trailing blanks stay. At most
// 32767 bytes are taken, the longest text there is.
text::TextValue commandTail();

// The name upper-cased, cut before its first "." and followed by ".DBF".
text::TextValue tableFileName(text::TextArg name);

// The table file name cut before its first "." and followed by ".DBT".
text::TextValue memoFileName(text::TextArg tableFileName);

}  // namespace kalmirox::listing

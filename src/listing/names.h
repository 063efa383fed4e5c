// The names a run works with: the command tail, and the table and memo file names
// made from the name of a table.
#pragma once

#include <string_view>

#include "text/text.h"

namespace kalmirox::listing {

// The command tail: the host's command line with its leading blanks skipped, up to
// the first CR or NUL, "a" to "z" made capitals. Trailing blanks stay. At most
// 32767 bytes are taken, the longest text there is.
text::TextValue commandTail(std::string_view commandLine);

// The name upper-cased, cut before the first "." of the file's own name (the part
// behind its last "\", "/" or drive ":") and followed by ".DBF": "a.b.c" gives
// "A.DBF", "app.v2/cust" "APP.V2/CUST.DBF". Blanks stay as they stand.
text::TextValue tableFileName(text::TextArg name);

// The table file name cut the same way and followed by ".DBT".
text::TextValue memoFileName(text::TextArg tableFileName);

}  // namespace kalmirox::listing

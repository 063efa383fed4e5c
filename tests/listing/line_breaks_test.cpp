// Memo line breaks: LF removed, 141 turned into CR, nothing else changed.
#include "listing/line_breaks.h"

#include <gtest/gtest.h>
#include <string>

#include "run/run_state.h"

namespace kalmirox::listing {
namespace {

using namespace std::string_view_literals;

TEST(LineBreaksTest, HardAndSoftBreaksBecomeOneCarriageReturn) {
  run::RunState state;
  struct Case {
    const char* name;
    std::string_view before, after;
  } cases[] = {
      {"hard break", "one\r\ntwo", "one\rtwo"},
      {"soft break", "one\x8D\ntwo", "one\rtwo"},
      {"lone line feed", "a\nb", "ab"},
      {"lone 141",
       "a\x8D"
       "b",
       "a\rb"},
      {"only line feeds", "\n\n\n", ""},
      {"other bytes stay", "\0\x1A\x8C\x8E\xFF"sv, "\0\x1A\x8C\x8E\xFF"sv},
      {"nothing to do", "plain", "plain"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::TextValue s(c.before);
    convertLineBreaks(s);
    EXPECT_EQ(s.view(), c.after);
    EXPECT_EQ(text::theStore().used(), text::roomFor(static_cast<int>(c.after.size())));
  }
}

}  // namespace
}  // namespace kalmirox::listing

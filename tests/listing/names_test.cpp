// The command tail and the file names made from the name of a table.
#include "listing/names.h"

#include <gtest/gtest.h>
#include <string>

#include "run/run_state.h"
#include "support/run_failure.h"

namespace kalmirox::listing {
namespace {

using namespace std::string_view_literals;

class NamesTest : public ::testing::Test {
 protected:
  run::RunState state;
};

TEST_F(NamesTest, CommandTailSkipsLeadingBlanksStopsAtCrOrNulAndUpperCasesAToZ) {
  struct Case {
    std::string_view line, tail;
  } cases[] = {
      {"cust", "CUST"},
      {"  cust", "CUST"},
      {"cust  ", "CUST  "},  // trailing blanks stay
      {"\tcust", "\tCUST"},  // only blanks are skipped
      {"   ", ""},
      {"", ""},
      {"a\rb", "A"},
      {"c:\\old.2\\cust", "C:\\OLD.2\\CUST"},
      {"\x84"
       "bc",
       "\x84"
       "BC"},  // bytes above 127 stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(commandTail(c.line).view(), c.tail);
  }
}

TEST_F(NamesTest, TableFileNameCutsAtTheFirstDotOfTheFilesOwnName) {
  struct Case {
    std::string_view name, table, memo;
  } cases[] = {
      {"cust", "CUST.DBF", "CUST.DBT"},
      {"cust.txt", "CUST.DBF", "CUST.DBT"},
      {"a.b.c", "A.DBF", "A.DBT"},
      // A "." in a directory stays; only the last component is cut.
      {"c:\\old.2\\cust", "C:\\OLD.2\\CUST.DBF", "C:\\OLD.2\\CUST.DBT"},
      {"app.v2/data/cust", "APP.V2/DATA/CUST.DBF", "APP.V2/DATA/CUST.DBT"},
      {"/srv/app.v2/data/cust.x.y", "/SRV/APP.V2/DATA/CUST.DBF", "/SRV/APP.V2/DATA/CUST.DBT"},
      {"./cust", "./CUST.DBF", "./CUST.DBT"},
      {"..\\data\\cust", "..\\DATA\\CUST.DBF", "..\\DATA\\CUST.DBT"},
      {"../t/CUST.DBF", "../T/CUST.DBF", "../T/CUST.DBT"},
      {"c:cust.txt", "C:CUST.DBF", "C:CUST.DBT"},
      {"c:.cust", "C:.DBF", "C:.DBT"},
      {".cust", ".DBF", ".DBT"},
      {"data\\", "DATA\\.DBF", "DATA\\.DBT"},
      {"data.d/", "DATA.D/.DBF", "DATA.D/.DBT"},
      // Blanks stay in the name text; the opening drops those at the end of a part.
      {"CUST  ", "CUST  .DBF", "CUST  .DBT"},
      {"   ", "   .DBF", "   .DBT"},
      {"customers", "CUSTOMERS.DBF", "CUSTOMERS.DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    text::TextValue table = tableFileName(c.name);
    EXPECT_EQ(table.view(), c.table);
    EXPECT_EQ(memoFileName(table).view(), c.memo);
  }
}

// The table file name takes the room its steps make: the upper-cased name beside
// the name, then the joined result beside both; a cut name makes its first bytes
// beside them as well. With one byte of room less, the last text does not fit.
TEST(NameRoomTest, TheTableFileNameTakesTheRoomOfTheTextsItsStepsMake) {
  using text::roomFor;
  const std::string uncut(19600, 'a');
  const std::string cut = uncut + ".txt";
  struct Case {
    const char* name;
    const std::string& typed;
    int room;  // beside the name itself
  } cases[] = {
      {"no dot: upper-cased, then joined", uncut, roomFor(19600) + roomFor(19604)},
      {"a dot: upper-cased, its first bytes, then joined", cut,
       roomFor(19604) + roomFor(19600) + roomFor(19604)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int spare : {0, -1}) {
      run::RunState fresh;
      const text::TextValue name(c.typed);
      ASSERT_TRUE(text::theStore().tryTake(text::theStore().free() - c.room - spare));
      if (spare == 0) {
        EXPECT_EQ(tableFileName(name).view(), std::string(19600, 'A') + ".DBF");
      } else {
        EXPECT_FAILURE(tableFileName(name), failure::FailureCode::outOfStringSpace);
      }
    }
  }
}

TEST_F(NamesTest, LongCommandLineIsCutToTheLongestText) {
  EXPECT_EQ(commandTail(std::string(40000, 'x')).length(), text::maxTextLength);
}

}  // namespace
}  // namespace kalmirox::listing

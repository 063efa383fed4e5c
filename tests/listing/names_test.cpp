// The command tail and the file names made from the name of a table.
#include "listing/names.h"

#include <gtest/gtest.h>
#include <string>

#include "run/run_state.h"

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
    state.control.commandLine = std::string(c.line);
    EXPECT_EQ(commandTail().view(), c.tail);
  }
}

TEST_F(NamesTest, TableFileNameCutsAtTheFirstDot) {
  struct Case {
    std::string_view name, table, memo;
  } cases[] = {
      {"cust", "CUST.DBF", "CUST.DBT"},   {"cust.txt", "CUST.DBF", "CUST.DBT"},
      {"a.b.c", "A.DBF", "A.DBT"},        {"c:\\old.2\\cust", "C:\\OLD.DBF", "C:\\OLD.DBT"},
      {"..\\data\\cust", ".DBF", ".DBT"}, {"CUST  ", "CUST  .DBF", "CUST  .DBT"},
      {"   ", "   .DBF", "   .DBT"},      {"customers", "CUSTOMERS.DBF", "CUSTOMERS.DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    text::TextValue table = tableFileName(c.name);
    EXPECT_EQ(table.view(), c.table);
    EXPECT_EQ(memoFileName(table).view(), c.memo);
  }
}

TEST_F(NamesTest, LongCommandLineIsCutToTheLongestText) {
  state.control.commandLine = std::string(40000, 'x');
  EXPECT_EQ(commandTail().length(), text::maxTextLength);
}

}  // namespace
}  // namespace kalmirox::listing

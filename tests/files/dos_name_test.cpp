// Resolving DOS names: device names, the drive, the current directory in front of
// a relative name, upper-casing, both separators, "." and "..", the 8+3 rule and
// every check that refuses a name.
#include "files/dos_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "run/run_state.h"

namespace kalmirox::files {
namespace {

using run::FailureCode;

class DosNameTest : public ::testing::Test {
 protected:
  HostRoute resolve(std::string_view name) {
    return resolveName(name, [this] { return currentDirectory; });
  }
  std::optional<std::string> currentDirectory = "/work/main";
  run::RunState state;
};

TEST_F(DosNameTest, DeviceNamesAreTheFourLettersBeforeAFifthColonInAnyCase) {
  struct Case {
    std::string_view name;
    std::optional<FailureCode> outcome;
  };
  const Case cases[] = {
      {"KYBD:.DBF", FailureCode::badFileMode},
      {"scrn:.DBF", FailureCode::badFileMode},
      {"Cons:", FailureCode::badFileMode},
      {"LPT1:.DBF", FailureCode::badFileMode},
      {"lpt2:X", FailureCode::badFileMode},
      {"LPT3:.DBT", FailureCode::badFileMode},
      {"COM1:.DBF", FailureCode::badFileName},
      {"com2:", FailureCode::badFileName},
      {"PIPE:.DBF", FailureCode::deviceUnavailable},
      {"LPT1", std::nullopt},      // no fifth character
      {"LPT1.DBF", std::nullopt},  // fifth character is no colon
      {"LPT4:.DBF", std::nullopt},
      {"CON:X", std::nullopt},
      {"C:\\LPT1:", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deviceOutcome(c.name), c.outcome);
  }
}

TEST_F(DosNameTest, ResolvesOntoTheHostRootOrTheCurrentDirectory) {
  struct Case {
    std::string_view name;
    std::string startDirectory;
    std::vector<std::string> components;
    bool namesDirectory;
    std::string resolvedName;
  };
  const Case cases[] = {
      {"CUST.DBF", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"cust.dbf", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"c:cust.dbf", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"C:\\DATA\\CUST.DBF", "/", {"DATA", "CUST.DBF"}, false, "C:\\DATA\\CUST.DBF"},
      {"/data/cust.dbf", "/", {"DATA", "CUST.DBF"}, false, "C:\\DATA\\CUST.DBF"},
      {"data/sub\\x.dbf", "/work/main", {"DATA", "SUB", "X.DBF"}, false, "C:\\DATA\\SUB\\X.DBF"},
      {"CUSTOMER.DBF", "/work/main", {"CUSTOMER.DBF"}, false, "C:\\CUSTOMER.DBF"},
      {"customers", "/work/main", {"CUSTOMER.S"}, false, "C:\\CUSTOMER.S"},
      {"ABCDEFGHIJKL", "/work/main", {"ABCDEFGH.IJKL"}, false, "C:\\ABCDEFGH.IJKL"},
      {".\\CUST.DBF", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"A\\..\\CUST.DBF", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"..\\CUST.DBF", "/work", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"..\\..\\CUST.DBF", "/", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"C:\\DATA\\..", "/", {}, true, "C:\\"},
      {"DATA\\", "/work/main", {"DATA"}, true, "C:\\DATA"},
      {"DATA\\.", "/work/main", {"DATA"}, true, "C:\\DATA"},
      {"C:", "/work/main", {}, true, "C:\\"},
      {"\\", "/", {}, true, "C:\\"},
      // Only a to z change; blanks and bytes above 127 are ordinary characters.
      {"\x84"
       "bc.dbf",
       "/work/main",
       {"\x84"
        "BC.DBF"},
       false,
       "C:\\\x84"
       "BC.DBF"},
      // Blanks at the end of a name part or extension are padding; inside, they stay.
      {"CUST   .DBF", "/work/main", {"CUST.DBF"}, false, "C:\\CUST.DBF"},
      {"CUSTOMER   .DBF  ", "/work/main", {"CUSTOMER.DBF"}, false, "C:\\CUSTOMER.DBF"},
      {"DATA  \\OLD.V2 \\CUST.DBF",
       "/work/main",
       {"DATA", "OLD.V2", "CUST.DBF"},
       false,
       "C:\\DATA\\OLD.V2\\CUST.DBF"},
      {"MY TABLE.DBF", "/work/main", {"MY TABLE.DBF"}, false, "C:\\MY TABLE.DBF"},
      {" CUST.DBF", "/work/main", {" CUST.DBF"}, false, "C:\\ CUST.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRoute route = resolve(c.name);
    EXPECT_EQ(route.startDirectory, c.startDirectory);
    EXPECT_EQ(route.components, c.components);
    EXPECT_EQ(route.namesDirectory, c.namesDirectory);
    EXPECT_EQ(route.resolvedName, c.resolvedName);
  }
}

TEST_F(DosNameTest, RefusesNamesWithTheFailureTheirFaultGives) {
  struct Case {
    std::string_view name;
    FailureCode failure;
  };
  const Case cases[] = {
      {"D:CUST.DBF", FailureCode::deviceUnavailable},
      {"d:\\CUST.DBF", FailureCode::deviceUnavailable},
      {"1:CUST.DBF", FailureCode::deviceUnavailable},
      {"D:*", FailureCode::deviceUnavailable},  // the drive is judged first
      {std::string_view("A\0.DBF", 6), FailureCode::badFileName},
      {"A\x1f.DBF", FailureCode::badFileName},
      {"A\".DBF", FailureCode::badFileName},
      {"A+.DBF", FailureCode::badFileName},
      {"A,.DBF", FailureCode::badFileName},
      {"A:.DBF", FailureCode::deviceUnavailable},  // a second-place colon is a drive
      {"AB:.DBF", FailureCode::badFileName},
      {"ABCD:.DBF", FailureCode::badFileName},  // no device name
      {"A;.DBF", FailureCode::badFileName},
      {"A<.DBF", FailureCode::badFileName},
      {"A=.DBF", FailureCode::badFileName},
      {"A>.DBF", FailureCode::badFileName},
      {"A[.DBF", FailureCode::badFileName},
      {"A].DBF", FailureCode::badFileName},
      {"A|.DBF", FailureCode::badFileName},
      {"*.DBF", FailureCode::badFileName},
      {"CUST?.DBF", FailureCode::badFileName},
      {".DBF", FailureCode::badFileName},        // ".cust": a typed name that begins with a dot
      {"DATA\\.DBF", FailureCode::badFileName},  // a typed name that ends in "\"
      {"...\\CUST.DBF", FailureCode::badFileName},
      {".X\\CUST.DBF", FailureCode::badFileName},
      {"A.B.DBF", FailureCode::badFileName},
      {"   .DBF", FailureCode::badFileName},  // a typed line of blanks: no name part
      {"   \\CUST.DBF", FailureCode::badFileName},
      {"CUSTOMERS  .DBF", FailureCode::badFileName},
      {"CUSTOMERS.DBF", FailureCode::badFileName},  // the inserted "." is a second one
      {"C:\\..\\CUST.DBF", FailureCode::badFileName},
      {"..\\..\\..\\CUST.DBF", FailureCode::badFileName},  // the current directory has two
      {"DATA\\\\CUST.DBF", FailureCode::badFileName},
      {"\\\\SERVER\\CUST.DBF", FailureCode::badFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.name)));
    EXPECT_FAILURE(resolve(c.name), c.failure);
  }
}

TEST_F(DosNameTest, TheCurrentDirectoryIsNeededOnlyByARelativeName) {
  currentDirectory = std::nullopt;
  EXPECT_FAILURE(resolve("CUST.DBF"), FailureCode::deviceUnavailable);
  EXPECT_FAILURE(resolve("C:CUST.DBF"), FailureCode::deviceUnavailable);
  EXPECT_EQ(resolve("C:\\CUST.DBF").startDirectory, "/");
}

// "C:\" and 13 directories of 8 characters, each with its separator: 120
// characters, or 119 when the last directory is one character shorter.
std::string deepPrefix(bool absolute, bool shorter = false) {
  std::string name = absolute ? "C:\\" : "";
  for (int i = 0; i < 12; ++i) name += "DIRECTRY\\";
  return name + (shorter ? "DIRECTR\\" : "DIRECTRY\\");
}

TEST_F(DosNameTest, TheLimitOf129CountsTheResolvedNameWithoutTheHostDirectory) {
  EXPECT_EQ(resolve(deepPrefix(true) + "ABCDE.DBF").resolvedName.size(), 129u);
  EXPECT_FAILURE(resolve(deepPrefix(true) + "ABCDEF.DBF"), FailureCode::badFileName);
  // Padding blanks are dropped before the count.
  EXPECT_EQ(resolve(deepPrefix(true) + "ABCDE   .DBF ").resolvedName.size(), 129u);

  // A relative name counts as if it began at the root, however long the host's
  // current directory is.
  currentDirectory = "/" + std::string(300, 'h');
  EXPECT_EQ(resolve(deepPrefix(false) + "ABCDE.DBF").resolvedName.size(), 129u);
  EXPECT_FAILURE(resolve(deepPrefix(false) + "ABCDEF.DBF"), FailureCode::badFileName);

  // The "." inserted before a ninth character counts; "." and ".." take their
  // components away before the count.
  EXPECT_EQ(resolve(deepPrefix(true, true) + "ABCDEFGHI").resolvedName.size(), 129u);
  EXPECT_FAILURE(resolve(deepPrefix(true, true) + "ABCDEFGHIJ"), FailureCode::badFileName);
  std::string winding;
  for (int i = 0; i < 20; ++i) winding += "DIRECTRY\\..\\.\\";
  EXPECT_EQ(resolve(winding + "CUST.DBF").resolvedName, "C:\\CUST.DBF");
}

}  // namespace
}  // namespace kalmirox::files

// Resolving DOS names: device names, the drive, the current directory in front of
// a relative name, upper-casing, both separators, "." and "..", the 8+3 rule and
// the spellings it leaves to the look-up, and every check that refuses a name.
#include "files/dos_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "support/files_state.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;

class DosNameTest : public ::testing::Test {
 protected:
  HostRoute resolve(std::string_view name) {
    return resolveName(name, [this] { return currentDirectory; });
  }
  std::optional<std::string> currentDirectory = "/work/main";
  support::FilesState state;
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

// A component whose 8+3 form is its spelling as written.
NameComponent plain(std::string spelling) { return {spelling, spelling}; }
// One whose 8+3 form inserts a "." before its ninth character.
NameComponent changed(std::string dosForm, std::string written) {
  return {std::move(dosForm), std::move(written)};
}
// One that the 8+3 form refuses: only its spelling as written is looked up.
NameComponent longName(std::string written) { return {std::nullopt, std::move(written)}; }

TEST_F(DosNameTest, ResolvesOntoTheHostRootOrTheCurrentDirectory) {
  struct Case {
    std::string_view name;
    std::string startDirectory;
    std::vector<NameComponent> components;
    bool namesDirectory = false;
  };
  const Case cases[] = {
      {"CUST.DBF", "/work/main", {plain("CUST.DBF")}},
      {"cust.dbf", "/work/main", {plain("CUST.DBF")}},
      {"c:cust.dbf", "/work/main", {plain("CUST.DBF")}},
      {"C:\\DATA\\CUST.DBF", "/", {plain("DATA"), plain("CUST.DBF")}},
      {"/data/cust.dbf", "/", {plain("DATA"), plain("CUST.DBF")}},
      {"data/sub\\x.dbf", "/work/main", {plain("DATA"), plain("SUB"), plain("X.DBF")}},
      {"CUSTOMER.DBF", "/work/main", {plain("CUSTOMER.DBF")}},
      {"customers", "/work/main", {changed("CUSTOMER.S", "CUSTOMERS")}},
      {"ABCDEFGHIJKL", "/work/main", {changed("ABCDEFGH.IJKL", "ABCDEFGHIJKL")}},
      {".\\CUST.DBF", "/work/main", {plain("CUST.DBF")}},
      {"A\\..\\CUST.DBF", "/work/main", {plain("CUST.DBF")}},
      {"DOCUMENTS\\..\\CUST.DBF", "/work/main", {plain("CUST.DBF")}},
      {"..\\CUST.DBF", "/work", {plain("CUST.DBF")}},
      {"..\\..\\CUST.DBF", "/", {plain("CUST.DBF")}},
      {"C:\\DATA\\..", "/", {}, true},
      {"DATA\\", "/work/main", {plain("DATA")}, true},
      {"DATA\\.", "/work/main", {plain("DATA")}, true},
      {"C:", "/work/main", {}, true},
      {"\\", "/", {}, true},
      // Only a to z change; blanks and bytes above 127 are ordinary characters.
      {"\x84"
       "bc.dbf",
       "/work/main",
       {plain("\x84"
              "BC.DBF")}},
      // Blanks at the end of a name part or extension are padding; inside, they stay.
      {"CUST   .DBF", "/work/main", {plain("CUST.DBF")}},
      {"CUSTOMER   .DBF  ", "/work/main", {plain("CUSTOMER.DBF")}},
      {"DATA  \\OLD.V2 \\CUST.DBF",
       "/work/main",
       {plain("DATA"), plain("OLD.V2"), plain("CUST.DBF")}},
      {"MY TABLE.DBF", "/work/main", {plain("MY TABLE.DBF")}},
      {" CUST.DBF", "/work/main", {plain(" CUST.DBF")}},
      {"my documents/cust.dbf",
       "/work/main",
       {changed("MY DOCUM.ENTS", "MY DOCUMENTS"), plain("CUST.DBF")}},
      // What the 8+3 form refuses keeps only its spelling as written, padding dropped.
      {"CUSTOMERS.DBF", "/work/main", {longName("CUSTOMERS.DBF")}},  // the inserted "." is a second
      {"CUSTOMERS  .DBF", "/work/main", {longName("CUSTOMERS.DBF")}},
      {"places_2024.dbf", "/work/main", {longName("PLACES_2024.DBF")}},
      {"A.B.DBF", "/work/main", {longName("A.B.DBF")}},
      {"app.v2.1/cust.dbf", "/work/main", {longName("APP.V2.1"), plain("CUST.DBF")}},
      {"/home/ann/.local/cust.dbf",
       "/",
       {plain("HOME"), plain("ANN"), longName(".LOCAL"), plain("CUST.DBF")}},
      {".DBF", "/work/main", {longName(".DBF")}},  // ".cust": a typed name that begins with a dot
      {"DATA\\.DBF", "/work/main", {plain("DATA"), longName(".DBF")}},  // one that ends in "\"
      {"...\\CUST.DBF", "/work/main", {longName("..."), plain("CUST.DBF")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostRoute route = resolve(c.name);
    EXPECT_EQ(route.startDirectory, c.startDirectory);
    EXPECT_EQ(route.components, c.components);
    EXPECT_EQ(route.namesDirectory, c.namesDirectory);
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
      {"LONG NAME*.DBF", FailureCode::badFileName},  // long names keep the character rules
      {"   .DBF", FailureCode::badFileName},         // a typed line of blanks: no name part
      {"   \\CUST.DBF", FailureCode::badFileName},
      {" .X\\CUST.DBF", FailureCode::badFileName},
      {"C:\\..\\CUST.DBF", FailureCode::badFileName},
      {"..\\..\\..\\CUST.DBF", FailureCode::badFileName},  // the current directory has two
      {"DATA\\\\CUST.DBF", FailureCode::badFileName},
      {"\\\\SERVER\\CUST.DBF", FailureCode::badFileName},
      // A component ".." takes away is never looked up: the 8+3 form holds for it.
      {".X\\..\\CUST.DBF", FailureCode::badFileName},
      {"A.B.C\\..\\CUST.DBF", FailureCode::badFileName},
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

// Before the look-up, the limit counts each component as written, its shortest
// spelling; the look-up counts the spelling it takes (host_lookup_test.cpp).
TEST_F(DosNameTest, TheLimitOf129CountsTheShortestResolvedNameWithoutTheHostDirectory) {
  EXPECT_EQ(resolve(deepPrefix(true) + "ABCDE.DBF").components.size(), 14u);
  EXPECT_FAILURE(resolve(deepPrefix(true) + "ABCDEF.DBF"), FailureCode::badFileName);
  // Padding blanks are dropped before the count.
  EXPECT_EQ(resolve(deepPrefix(true) + "ABCDE   .DBF ").components.back(), plain("ABCDE.DBF"));

  // A relative name counts as if it began at the root, however long the host's
  // current directory is.
  currentDirectory = "/" + std::string(300, 'h');
  EXPECT_EQ(resolve(deepPrefix(false) + "ABCDE.DBF").components.size(), 14u);
  EXPECT_FAILURE(resolve(deepPrefix(false) + "ABCDEF.DBF"), FailureCode::badFileName);

  // Written, a component of nine characters has no inserted "."; "." and ".."
  // take their components away before the count.
  EXPECT_EQ(resolve(deepPrefix(true, true) + "ABCDEFGHIJ").components.back(),
            changed("ABCDEFGH.IJ", "ABCDEFGHIJ"));
  EXPECT_FAILURE(resolve(deepPrefix(true, true) + "ABCDEFGHIJK"), FailureCode::badFileName);
  std::string winding;
  for (int i = 0; i < 20; ++i) winding += "DIRECTRY\\..\\.\\";
  EXPECT_EQ(resolve(winding + "CUST.DBF").components, std::vector{plain("CUST.DBF")});
}

}  // namespace
}  // namespace kalmirox::files

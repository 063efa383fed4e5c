// Looking DOS names up among the host's case-sensitive names.
#include "files/host_lookup.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "support/files_state.h"
#include "support/memory_file_system.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using support::MemoryFileSystem;

TEST(MatchEntryTest, PrefersTheExactSpellingElseTheFirstMatchInAnyCase) {
  struct Case {
    std::vector<std::string> entries;
    std::string_view spelling;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {{"cust.dbf", "CUST.DBF", "Cust.Dbf"}, "CUST.DBF", "CUST.DBF"},
      {{"cust.dbf", "Cust.Dbf"}, "CUST.DBF", "Cust.Dbf"},  // byte order: "C" before "c"
      {{"cust.dbf"}, "CUST.DBF", "cust.dbf"},
      {{"custo.dbf", "cus.dbf", "other"}, "CUST.DBF", std::nullopt},
      // The host's names are UTF-8, the spelling code page 437 (\x84 ä, \x8e Ä, \x81 ü,
      // \x9a Ü, \xa0 á): the letters held in both cases fold, the exact one first.
      {{"äbc.dbf"},
       "\x84"
       "BC.DBF",
       "äbc.dbf"},
      {{"Äbc.dbf"},
       "\x84"
       "BC.DBF",
       "Äbc.dbf"},
      {{"Äbc.dbf", "äBC.DBF"},
       "\x84"
       "BC.DBF",
       "äBC.DBF"},
      {{"müll.dbf", "MÜLL.DBF"}, "M\x81LL.DBF", "MÜLL.DBF"},
      {{"ábc.dbf"},
       "\xa0"
       "BC.DBF",
       "ábc.dbf"},
      {{"Ábc.dbf"},
       "\xa0"
       "BC.DBF",
       std::nullopt},  // Á is no character of the code page
      {{"\x84"
        "bc.dbf"},
       "\x8e"
       "BC.DBF",
       "\x84"
       "bc.dbf"},  // no UTF-8: read byte for byte
      {{"äbc.dbf"}, "ABC.DBF", std::nullopt},
      {{}, "CUST.DBF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spelling);
    EXPECT_EQ(matchEntry(c.entries, c.spelling), c.match);
  }
}

class LocateOnHostTest : public ::testing::Test {
 protected:
  // The host place of a name resolved against the current directory `cwd`.
  HostPlace locate(std::string_view name, std::string cwd = "/WORK") {
    return locateOnHost(resolveName(name, [&cwd] { return cwd; }), host);
  }
  std::string path(std::string_view name) { return locate(name).path; }
  MemoryFileSystem host;
  support::FilesState state;
};

TEST_F(LocateOnHostTest, FindsEachComponentInItsDirectory) {
  host.directories.insert("/WORK/data");
  host.directories.insert("/WORK/data/Sub");
  host.files["/WORK/data/Sub/cust.DBF"];
  EXPECT_EQ(path("DATA\\SUB\\CUST.DBF"), "/WORK/data/Sub/cust.DBF");
  EXPECT_EQ(path("\\WORK\\DATA\\"), "/WORK/data");
}

TEST_F(LocateOnHostTest, AMissingFileKeepsTheUpperCasedNameAMissingDirectoryIs76) {
  const HostPlace missing = locate("CUST.DBF");
  EXPECT_EQ(missing.path, "/WORK/CUST.DBF");
  EXPECT_TRUE(missing.mayCreate);
  EXPECT_FAILURE(locate("DATA\\CUST.DBF"), FailureCode::pathNotFound);
  EXPECT_FAILURE(locate("DATA\\"), FailureCode::pathNotFound);
}

// The exact spelling, where the host has it, is the listing's first choice: only
// the directories of the other components are listed.
TEST_F(LocateOnHostTest, ExactSpellingsAreTakenWithoutListingTheirDirectory) {
  host.directories.insert("/WORK/DATA");
  host.directories.insert("/WORK/data");
  host.directories.insert("/WORK/DATA/sub");
  host.files["/WORK/DATA/sub/CUST.DBF"];
  host.files["/WORK/DATA/sub/cust.dbf"];
  host.files["/WORK/DATA/sub/ORDERS.DBF"];
  host.files["/WORK/DATA/sub/orders.dbt"];
  struct Case {
    std::string_view name;
    std::string path;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"DATA\\SUB\\CUST.DBF", "/WORK/DATA/sub/CUST.DBF", {"/WORK/DATA"}},
      {"DATA\\SUB\\ORDERS.DBF", "/WORK/DATA/sub/ORDERS.DBF", {"/WORK/DATA"}},
      {"DATA\\SUB\\ORDERS.DBT", "/WORK/DATA/sub/orders.dbt", {"/WORK/DATA", "/WORK/DATA/sub"}},
      {"DATA\\SUB\\NEW.DBF", "/WORK/DATA/sub/NEW.DBF", {"/WORK/DATA", "/WORK/DATA/sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host.listedDirectories.clear();
    EXPECT_EQ(path(c.name), c.path);
    EXPECT_EQ(host.listedDirectories, c.listed);
  }
}

// A component that the 8+3 form refuses, or that is not there in its 8+3 form, is
// looked up as written; a missing file is made only under an 8+3 name.
TEST_F(LocateOnHostTest, LongNamesAreLookedUpAsWrittenWhereTheirDosFormIsNotThere) {
  for (const char* directory : {"/WORK/Documents", "/WORK/Documents/tables", "/WORK/.local",
                                "/WORK/.local/share", "/WORK/app.v2.1", "/WORK/My Documents"}) {
    host.directories.insert(directory);
  }
  for (const char* file :
       {"/WORK/Documents/tables/cust.dbf", "/WORK/.local/share/CUST.DBF", "/WORK/app.v2.1/CUST.DBF",
        "/WORK/places_2024.dbf", "/WORK/My Documents/CUST.DBF"}) {
    host.files[file];
  }
  struct Case {
    std::string_view name;
    std::string path;
    bool mayCreate;
  };
  const Case found[] = {
      {"Documents\\tables\\cust.dbf", "/WORK/Documents/tables/cust.dbf", true},
      {".local/share/cust.dbf", "/WORK/.local/share/CUST.DBF", true},
      {"app.v2.1/cust.dbf", "/WORK/app.v2.1/CUST.DBF", true},
      {"My Documents/cust.dbf", "/WORK/My Documents/CUST.DBF", true},
      {"places_2024.dbf", "/WORK/places_2024.dbf", false},
      {"Documents/new.dbf", "/WORK/Documents/NEW.DBF", true},  // made under its 8+3 name
  };
  for (const Case& c : found) {
    SCOPED_TRACE(c.name);
    const HostPlace place = locate(c.name);
    EXPECT_EQ(place.path, c.path);
    EXPECT_EQ(place.mayCreate, c.mayCreate);
  }
  struct Refused {
    std::string_view name;
    FailureCode failure;
  };
  const Refused refused[] = {
      {"places_2025.dbf", FailureCode::badFileName},  // a missing file DOS could not hold
      {".local/.new.dbf", FailureCode::badFileName},
      {"Documents/customers.dbf", FailureCode::badFileName},
      {"Documentz/cust.dbf", FailureCode::pathNotFound},  // its 8+3 form DOCUMENT.Z is valid
      {"app.v2.2/cust.dbf", FailureCode::badFileName},    // its 8+3 form refuses it
      {".config/cust.dbf", FailureCode::badFileName},
      // The 8+3 form refuses the name, so a missing directory is no path not found.
      {"Documentz/places_2024.dbf", FailureCode::badFileName},
      {"Documentz/.dbf", FailureCode::badFileName},  // "documentz\" given as a table name
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILURE(locate(c.name), c.failure);
  }
}

// Everything the 8+3 form finds, in any case, is found as before: a long name is
// looked up only where it is not there.
TEST_F(LocateOnHostTest, TheDosFormInAnyCaseComesBeforeTheNameAsWritten) {
  host.directories.insert("/WORK/customer.s");
  host.directories.insert("/WORK/CUSTOMERS");
  host.directories.insert("/WORK/customers");
  EXPECT_EQ(path("customers/x.dbf"), "/WORK/customer.s/X.DBF");
  host.directories.erase("/WORK/customer.s");
  EXPECT_EQ(path("customers/x.dbf"), "/WORK/CUSTOMERS/X.DBF");  // exact, as written
}

// "C:\" and 12 directories of 8 characters and one of 7, each with its separator:
// 119 characters, the rest of 129 left for the file.
TEST_F(LocateOnHostTest, TheLimitOf129CountsEachComponentAsLookedUp) {
  std::string name;
  std::string directory = "/WORK";
  for (int i = 0; i < 13; ++i) {
    const std::string component = i < 12 ? "DIRECTRY" : "DIRECTR";
    name += component + "\\";
    directory += "/" + component;
    host.directories.insert(directory);
  }
  // Missing, ABCDEFGHIJ would be made as ABCDEFGH.IJ: 130 characters.
  EXPECT_FAILURE(locate(name + "ABCDEFGHIJ"), FailureCode::badFileName);
  host.files[directory + "/abcdefgh.ij"];
  EXPECT_FAILURE(locate(name + "ABCDEFGHIJ"), FailureCode::badFileName);
  // As written, the host's name counts 129.
  host.files.erase(directory + "/abcdefgh.ij");
  host.files[directory + "/abcdefghij"];
  EXPECT_EQ(path(name + "ABCDEFGHIJ"), directory + "/abcdefghij");
}

// The tool's names are code page 437, the host's UTF-8: a name is asked for,
// matched and made in UTF-8, its letters held in both cases matching either case,
// and the limits count its own characters.
TEST_F(LocateOnHostTest, CodePageNamesAreLookedUpAndMadeInUtf8) {
  host.directories.insert("/WORK/Übersicht");
  host.files["/WORK/Übersicht/müll.dbf"];
  host.files["/WORK/GRÖßE.DBF"];
  EXPECT_EQ(path("\x9a"
                 "BERSICHT\\M\x9aLL.DBF"),
            "/WORK/Übersicht/müll.dbf");
  EXPECT_EQ(path("\x81"
                 "BERSICHT\\M\x81LL.DBF"),
            "/WORK/Übersicht/müll.dbf");
  EXPECT_EQ(path("GR\x94\xe1"
                 "E.DBF"),
            "/WORK/GRÖßE.DBF");
  const HostPlace missing = locate("M\x81LL.DBF");  // made as the tool built it
  EXPECT_EQ(missing.path, "/WORK/MüLL.DBF");
  EXPECT_TRUE(missing.mayCreate);
  EXPECT_FAILURE(locate("\x81"
                        "BERALL\\X.DBF"),
                 FailureCode::pathNotFound);
  // 129 characters of code page 437 take more bytes in UTF-8; they still fit.
  std::string name = "\x84\x84\x84\x84\x84\x84\x84\x84";
  std::string directory = "/WORK";
  std::string dosName;
  for (int i = 0; i < 13; ++i) {
    const std::string component = i < 12 ? name : name.substr(0, 7);
    dosName += component + "\\";
    directory += "/" + std::string(i < 12 ? "ääääääää" : "äääääää");
    host.directories.insert(directory);
  }
  EXPECT_EQ(path(dosName + "AB.C"), directory + "/AB.C");
  // In a directory that cannot be listed the spelling is asked for in small letters too.
  host.files["/WORK/Übersicht/größe.dbf"];
  host.listingRefusals["/WORK/Übersicht"] = EACCES;
  EXPECT_EQ(path("\x9a"
                 "BERSICHT\\GR\x99\xe1"
                 "E.DBF"),
            "/WORK/Übersicht/größe.dbf");
}

// A directory that cannot be listed shows only the names asked for: each spelling
// as built, then lower-cased. What they do not find may be there in another case,
// so it is failure 75 and nothing is made, whatever refused the listing.
TEST_F(LocateOnHostTest, InADirectoryThatCannotBeListedOnlyTheNamesAskedForAreSeen) {
  for (const char* directory : {"/LOCKED", "/LOCKED/document.s", "/LOCKED/documents"}) {
    host.directories.insert(directory);
  }
  for (const char* file : {"/LOCKED/CUST.DBF", "/LOCKED/cust.dbt", "/LOCKED/Mixed.dbf",
                           "/LOCKED/places_2024.dbf", "/LOCKED/document.s/X.DBF"}) {
    host.files[file];
  }
  struct Case {
    std::string_view name;
    std::optional<std::string> path;  // else failure 75
    bool mayCreate = false;
  };
  const Case cases[] = {
      {"CUST.DBF", "/LOCKED/CUST.DBF", true},  // gone by the open, it is made again
      {"CUST.DBT", "/LOCKED/cust.dbt"},
      {"places_2024.dbf", "/LOCKED/places_2024.dbf"},
      // The 8+3 form in lower case comes before the name as written.
      {"Documents\\x.dbf", "/LOCKED/document.s/X.DBF", true},
      {"MIXED.DBF", std::nullopt},
      {"NEW.DBF", std::nullopt},
      {"places_2025.dbf", std::nullopt},
      {"NODIR\\X.DBF", std::nullopt},
      {"NODIR\\", std::nullopt},
  };
  for (int refusal : {EACCES, EIO, ESTALE, EMFILE}) {
    host.listingRefusals["/LOCKED"] = refusal;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", the listing refused with " + std::to_string(refusal));
      if (!c.path) {
        EXPECT_FAILURE(locate(c.name, "/LOCKED"), FailureCode::pathFileAccessError);
        continue;
      }
      const HostPlace place = locate(c.name, "/LOCKED");
      EXPECT_EQ(place.path, *c.path);
      EXPECT_EQ(place.mayCreate, c.mayCreate);
    }
  }
}

// A directory that is not there, or is a file, holds nothing: a name in it is
// missing, not unknown, and keeps the missing name's outcome.
TEST_F(LocateOnHostTest, ADirectoryThatIsNotThereHoldsNothing) {
  host.files["/WORK/PLAIN"];
  const HostPlace place = locate("PLAIN\\CUST.DBF");
  EXPECT_EQ(place.path, "/WORK/PLAIN/CUST.DBF");  // its creation is refused
  EXPECT_TRUE(place.mayCreate);
  EXPECT_FAILURE(locate("PLAIN\\SUB\\CUST.DBF"), FailureCode::pathNotFound);
  EXPECT_EQ(locate("CUST.DBF", "/GONE").path, "/GONE/CUST.DBF");
}

}  // namespace
}  // namespace kalmirox::files

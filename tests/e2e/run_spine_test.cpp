// The run from the command tail to the field table: names, the opening, the
// version test, the field count, the failure report and the exit status, on
// redirected output.
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

#include "support/failure_text.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::string_literals;

constexpr std::string_view notDbase = "This is not a dBASE III file\r\n";

// The reference gives the helper a short local name: the first argument is the message as code
// page 437 bytes, the second the address at which the run failed.
constexpr auto& report = failureReportText;

// A table of one character field and one record.
TableRecipe oneFieldTable(int version = versionPlain) {
  // A character field alone keeps the recipe free of memo text, so a test that passes another
  // version changes only the header byte and not the data behind it.
  TableRecipe t;
  t.field("NAME", 'C', 4).record({"ABCD"});
  t.header().version = version;
  return t;
}

// The tail travels as one argument, so leading blanks, separators and extensions reach the tool
// exactly as written in the test.
RunResult list(const TempDir& dir, const std::string& tail) {
  return Invocation::tool().arg(tail).workingDirectory(dir.path()).run();
}

// Where the run creates a file, standard error says so by its host path.
std::string createdNote(const TempDir& dir, const std::string& name) {
  // The path is resolved for the directory alone and the name appended as text, so the note can be
  // built whether or not the file exists.
  return "kalmirox: created empty file " + std::filesystem::canonical(dir.path()).string() + "/" +
         name + "\n";
}

TEST(RunSpine, MissingTableIsCreatedEmptyAndIsNoDbaseTable) {
  TempDir dir;
  RunResult r = list(dir, "cust");
  EXPECT_TRUE(r.exitedWith(65)) << r.describe();
  // The file just created holds no version byte, so the run goes on to fail the version test like
  // any foreign file.
  EXPECT_EQ(r.out, notDbase);
  EXPECT_EQ(r.err, createdNote(dir, "CUST.DBF"));
  ASSERT_TRUE(std::filesystem::exists(dir.file("CUST.DBF")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("CUST.DBF")), 0u);
  // The run ends at the version test, before a memo file would be opened and thereby created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("CUST.DBT")));
}

TEST(RunSpine, OnlyVersionBytesThreeAnd131AreTables) {
  // The values lie close to the accepted ones: 0x02 and 0x04 are the neighbours of 3, 0x13 differs
  // from 3 in one bit and 0x8B from 131 in one bit. A test by range or by masked bits would let
  // some of them through.
  for (int version : {0x8B, 0x30, 0x02, 0x04, 0xF5, 0x13}) {
    SCOPED_TRACE(version);
    TempDir dir;
    oneFieldTable(version).writeTo(dir.path(), "CUST");
    FileSnapshot before(dir.file("CUST.DBF"));
    RunResult r = list(dir, "cust");
    EXPECT_TRUE(r.exitedWith(65)) << r.describe();
    EXPECT_EQ(r.out, notDbase);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(before.changeSince(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("CUST.DBT")));
  }
}

TEST(RunSpine, TableWithMemoWhoseMemoFileIsMissingGetsItCreated) {
  TempDir dir;
  // The table has no memo field, so it is the version byte alone that makes the run open, and here
  // create, the memo file.
  oneFieldTable(versionWithMemo).omitMemoFile().writeTo(dir.path(), "CUST");
  RunResult r = list(dir, "cust");
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  // The heading is 24 characters, the name 8 and the line end 2, which makes 34.
  EXPECT_EQ(r.out.substr(0, 34), "Structure for database: CUST.DBF\r\n");
  EXPECT_EQ(r.err, createdNote(dir, "CUST.DBT"));
  ASSERT_TRUE(std::filesystem::exists(dir.file("CUST.DBT")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("CUST.DBT")), 0u);
}

TEST(RunSpine, NamesAreFoundWithoutRegardToCaseAndNeverChanged) {
  TempDir dir;
  TableRecipe t;
  t.field("NOTES", 'M', 10).record({t.memo("hello")});
  t.writeTo(dir.path(), "cust");  // cust.DBF, cust.DBT
  // Now the table and its memo file differ in case from each other as well as from the typed name,
  // so each has to be looked up on its own.
  std::filesystem::rename(dir.file("cust.DBF"), dir.file("Cust.dbf"));
  FileSnapshot table(dir.file("Cust.dbf"));
  FileSnapshot memo(dir.file("cust.DBT"));
  DirectorySnapshot files(dir.path());
  // Leading blanks are dropped and the typed extension gives way to DBF, as the heading shows.
  RunResult r = list(dir, "  CuSt.anything");
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out.substr(0, 34), "Structure for database: CUST.DBF\r\n");
  EXPECT_EQ(table.changeSince(), "");
  EXPECT_EQ(memo.changeSince(), "");
  EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());  // nothing created beside them
}

TEST(RunSpine, ArgumentsAreJoinedBySingleBlanks) {
  // "my" "table" gives the name "MY TABLE", a component with a blank in it.
  TempDir dir;
  oneFieldTable().writeTo(dir.path(), "MY TABLE");
  // Two separate arguments are needed here, which the list helper cannot pass.
  RunResult r = Invocation::tool().args({"my", "table"}).workingDirectory(dir.path()).run();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out.substr(0, 38), "Structure for database: MY TABLE.DBF\r\n");
}

TEST(RunSpine, HeaderLengthBelow64IsFailure9BeforeAnyReportLine) {
  // 63 is the first value under the limit, as a 32-byte header and one 32-byte field descriptor
  // need 64. The negative values show that the length is read as a signed 16-bit number: taken as
  // unsigned, -1 would be 65535 and pass.
  for (int headerLength : {63, 32, 0, -1, -32768}) {
    SCOPED_TRACE(headerLength);
    TempDir dir;
    TableRecipe t = oneFieldTable();
    t.header().headerLength = headerLength;
    t.writeTo(dir.path(), "CUST");
    RunResult r = list(dir, "cust");
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    // The literal is split after the escape because the next letter, e, is a hex digit and would
    // be read as part of it. Comparing the whole output also proves that no heading came first.
    EXPECT_EQ(r.out, report("Index au\xE1"
                            "erhalb des Bereichs",
                            "0E5D:00BC"));
  }
}

TEST(RunSpine, OpeningFailuresEndTheRunWithTheirReports) {
  // Every case expects the same address, that of the table's opening, so only the message tells
  // the causes apart. The name of nine characters is one over the eight that a base name may have.
  struct Case {
    const char* name;
    std::string tail;
    std::string_view message;
  } cases[] = {
      {"base name of nine characters", "customers", "Unzul\x84ssiger Dateiname"},
      {"wildcard", "cu*t", "Unzul\x84ssiger Dateiname"},
      {"question mark", "cu?t", "Unzul\x84ssiger Dateiname"},
      {"plus sign", "a+b", "Unzul\x84ssiger Dateiname"},
      {"name beginning with a dot", ".cust", "Unzul\x84ssiger Dateiname"},
      {"name ending in a separator", "data\\", "Unzul\x84ssiger Dateiname"},
      {"another drive", "a:cust", "Ger\x84t nicht verf\x81gbar"},
      {"printer device", "lpt1:", "Falscher Dateimodus"},
      {"screen device", "SCRN:", "Falscher Dateimodus"},
      {"serial port", "com1:", "Unzul\x84ssiger Dateiname"},
      {"pipe device", "pipe:", "Ger\x84t nicht verf\x81gbar"},
      {"missing directory", "nodir\\cust", "Pfad nicht gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    DirectorySnapshot files(dir.path());
    RunResult r = list(dir, c.tail);
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(r.out, report(c.message, "0E5D:0050"));
    // Unlike a plain missing table, a name that fails here must not leave a new file behind.
    EXPECT_THAT(files.changesSince(), ::testing::IsEmpty());
  }
}

TEST(RunSpine, DirectoryNamedLikeTheTableCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("CUST.DBF"));
  RunResult r = list(dir, "cust");
  EXPECT_TRUE(r.exitedWith(1)) << r.describe();
  // The address is that of the table's opening, so the directory is refused there and not at a
  // first read.
  EXPECT_EQ(r.out, report("Pfad-/Datei-Zugriffsfehler", "0E5D:0050"));
}

TEST(RunSpine, BothSeparatorsAndDriveCReachSubdirectories) {
  // The directory on disk is lower case, so the last tail also checks that directory names are
  // matched without regard to case. Drive C without a leading separator starts at the working
  // directory.
  for (std::string tail : {"data\\cust", "data/cust", "c:data/cust", "C:DATA\\CUST"}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    oneFieldTable().writeTo(dir.file("data"), "CUST");
    RunResult r = list(dir, tail);
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    // The name in the heading follows the typed tail, so only the text before it is compared.
    EXPECT_NE(r.out.find("Structure for database: "), std::string::npos);
  }
}

TEST(RunSpine, No87IsEchoedOnceBeforeAnyOtherOutput) {
  TempDir dir;
  RunResult r = Invocation::tool()
                    .arg("cust")
                    .env("NO87", "  Kein Koprozessor")
                    .workingDirectory(dir.path())
                    .run();
  EXPECT_TRUE(r.exitedWith(65)) << r.describe();
  // The leading blanks of the value are gone and a line end is added.
  EXPECT_EQ(r.out, "Kein Koprozessor\r\n"s + std::string(notDbase));
  // An empty or blank value must print nothing, not even an empty line. These runs find the empty
  // table that the first run created, so they end with the same message.
  for (std::string blank : {"", "   "}) {
    RunResult quiet =
        Invocation::tool().arg("cust").env("NO87", blank).workingDirectory(dir.path()).run();
    EXPECT_EQ(quiet.out, notDbase);
  }
}

TEST(RunSpine, NoNameAndNoInputIsFailure62AfterThePrompt) {
  TempDir dir;
  // An argument of blanks alone counts as no name and leads to the prompt, just as no argument
  // does. The empty pipe then ends the input at once.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"   "}}) {
    RunResult r = Invocation::tool().args(args).stdinPipe("").workingDirectory(dir.path()).run();
    EXPECT_TRUE(r.exitedWith(1)) << r.describe();
    EXPECT_EQ(r.out, "Please enter the name of a database file  " +
                         report("Eingabe nach Dateiende", "0E5D:0028"));
  }
}

}  // namespace
}  // namespace kalmirox::support

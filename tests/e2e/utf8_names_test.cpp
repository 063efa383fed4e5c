// Names with umlauts on this host, whose names are UTF-8 while the tool's are code
// page 437: given on the command line, typed at the prompt, and as host files in
// either case. Each case says which table is listed (by its record), the report's
// first line as the tool built it (code page 437 bytes), and which files the run
// may create; every other file must stay as it was.
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/failure_text.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/terminal_run.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string badName = failureReportText("Unzul\x84ssiger Dateiname", "0E5D:0050");
const std::string notDbase = "This is not a dBASE III file\r\n";

// A table of one record that says which table it is, written under `name` (UTF-8),
// with its memo file when it has one.
void writeMarked(const TempDir& dir, const std::string& name, const std::string& mark,
                 bool withMemo = false) {
  TableRecipe t;
  t.field("WHICH", 'C', 8);
  if (withMemo) {
    t.field("NOTES", 'M', 10).record({mark, t.memo("memo of " + mark)});
  } else {
    t.record({mark});
  }
  t.writeTo(dir.path(), "TABLE");
  fs::rename(dir.file("TABLE.DBF"), dir.file(name + ".DBF"));
  if (withMemo) fs::rename(dir.file("TABLE.DBT"), dir.file(name + ".DBT"));
}

struct Case {
  const char* name;
  std::vector<std::string> tables;  // host names (no extension); the n-th is marked "Tn"
  std::vector<std::string> args;
  std::optional<int> listed;   // which of the tables is listed; else `out`
  std::string firstLine = {};  // of the listing, code page 437 bytes
  std::string out = {};
  int status = 0;
  std::vector<std::string> created = {};  // host names of the files the run makes
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (std::size_t i = 0; i < c.tables.size(); ++i) {
      writeMarked(dir, c.tables[i], "T" + std::to_string(i));
    }
    DirectorySnapshot before(dir.path());
    const RunResult r = Invocation::tool().args(c.args).workingDirectory(dir.path()).run();
    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    if (c.listed) {
      EXPECT_TRUE(r.out.starts_with("Structure for database: \r\n" + c.firstLine + "\r\n") ||
                  r.out.starts_with("Structure for database: " + c.firstLine + "\r\n"))
          << r.out;
      std::string record = "T" + std::to_string(*c.listed);
      record.resize(8, ' ');
      EXPECT_NE(r.out.find("\r\n" + record + "\r\n"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, createdFileNotes(dir.path(), c.created));
    EXPECT_EQ(before.changesSince(), creations(c.created));
  }
}

TEST(Utf8Names, CommandLineNamesWithUmlautsFindTheirTablesInEitherCase) {
  runCases({
      {"as the host spells it", {"MÜLL"}, {"MÜLL"}, 0, "M\x9aLL.DBF"},
      {"in small letters", {"MÜLL"}, {"müll"}, 0, "M\x81LL.DBF"},
      {"a table named in small letters", {"müll"}, {"MÜLL"}, 0, "M\x9aLL.DBF"},
      {"an exact match is preferred", {"MÜLL", "MüLL"}, {"müll"}, 1, "M\x81LL.DBF"},
      {"else the first in byte order", {"müll", "MÜLL"}, {"mÜll"}, 1, "M\x9aLL.DBF"},
      {"every letter held in both cases",
       {"ÄÖÜÉÅÆÑÇ"},
       {"äöüéåæñç"},
       0,
       "\x84\x94\x81\x82\x86\x91\xa4\x87.DBF"},
      {"a name that is no UTF-8 is taken byte for byte", {"MÜLL"}, {"M\x9aLL"}, 0, "M\x9aLL.DBF"},
      {"a host name in code page 437 bytes, not UTF-8", {"M\x9aLL"}, {"müll"}, 0, "M\x81LL.DBF"},
      {"an entry with a character the code page lacks matches only exactly",
       {"ÁGUA"},
       {"água"},
       std::nullopt,
       "",
       notDbase,
       65,
       {"\xc3\xa1GUA.DBF"}},
  });
}

TEST(Utf8Names, AMissingTableIsCreatedUnderItsUtf8Name) {
  runCases({
      {"an umlaut", {}, {"müll"}, std::nullopt, "", notDbase, 65, {"MüLL.DBF"}},
      {"a capital", {}, {"MÜLL"}, std::nullopt, "", notDbase, 65, {"MÜLL.DBF"}},
      {"box drawing", {}, {"╔═╗"}, std::nullopt, "", notDbase, 65, {"╔═╗.DBF"}},
  });
}

TEST(Utf8Names, ACharacterTheCodePageLacksIsAnUnusableName) {
  runCases({
      {"a Polish letter", {}, {"Łódź"}, std::nullopt, "", badName, 1},
      {"the euro sign", {}, {"kasse€"}, std::nullopt, "", badName, 1},
      {"a symbol only a control byte shows", {}, {"☺"}, std::nullopt, "", badName, 1},
  });
}

// The memo file is found beside its table under the same name.
TEST(Utf8Names, TheMemoFileOfAnUmlautTableIsFoundInEitherCase) {
  TempDir dir;
  writeMarked(dir, "größe", "GROESSE", true);
  const RunResult r = Invocation::tool().arg("GRöSSE").workingDirectory(dir.path()).run();
  ASSERT_TRUE(r.exitedWith(65)) << r.describe();  // ß has no capital: GRöSSE is no größe
  TempDir other;
  writeMarked(other, "GRÖßE", "GROESSE", true);
  const RunResult found = Invocation::tool().arg("größe").workingDirectory(other.path()).run();
  ASSERT_TRUE(found.exitedWith(0)) << found.describe();
  EXPECT_TRUE(
      found.out.starts_with("Structure for database: GR\x94\xe1"
                            "E.DBF\r\n"))
      << found.out;
  EXPECT_NE(found.out.find("memo of GROESSE\r\n"), std::string::npos) << found.out;
  EXPECT_EQ(found.err, "");
}

// At the terminal: the name typed at the prompt finds the table, its report's first
// line shows the glyphs; a missing one is created under its UTF-8 name.
TEST(Utf8Names, ANameTypedAtThePromptFindsItsTableAndShowsItsGlyphs) {
  const std::optional<fs::path> tmux = findTmux();
  if (!tmux) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
  struct Typed {
    const char* name;
    std::string typed;
    std::vector<std::string> tables;
    std::string firstRow;
    int status;
    std::vector<std::string> created;
  } cases[] = {
      {"the host's spelling", "MÜLL", {"MÜLL"}, "Structure for database: MÜLL.DBF", 0, {}},
      {"in small letters", "müll", {"MÜLL"}, "Structure for database: MüLL.DBF", 0, {}},
      {"missing", "MÜLL", {}, "Structure for database: MÜLL.DBF", 65, {"MÜLL.DBF: created"}},
  };
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& table : c.tables) writeMarked(dir, table, "T0");
    DirectorySnapshot before(dir.path());
    TerminalRun run(*tmux, dir, 80, 25, TerminalRun::tool(""));
    ASSERT_TRUE(run.waitFor("Please enter")) << run.screenText();
    ASSERT_TRUE(run.awaitToolAsleep()) << run.screenText();
    run.type(c.typed);
    run.press("Enter");
    ASSERT_EQ(run.awaitStatus(), c.status) << run.screenText();
    if (c.status == 0) {
      EXPECT_EQ(run.screen()[1], c.firstRow) << run.screenText();
    } else {
      EXPECT_TRUE(run.shows("This is not a dBASE III file")) << run.screenText();
    }
    std::vector<std::string> changes = before.changesSince();
    std::erase_if(changes, [](const std::string& change) {
      return !change.ends_with(".DBF: created") && !change.ends_with(".DBF: changed");
    });
    EXPECT_EQ(changes, c.created);
  }
}

}  // namespace
}  // namespace kalmirox::support

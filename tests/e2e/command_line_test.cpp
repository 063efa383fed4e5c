// What a shell user hands the tool: paths with dots in their directories, "." and
// "..", blanks at the end of a name, a name piped in with a Unix line end, and
// --help and --version. Every case runs in the same small tree of tables and says
// which files the run may create there (each said on standard error); every other
// file must stay as it was.
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

const std::string prompt = "Please enter the name of a database file  ";
const std::string notDbase = "This is not a dBASE III file\r\n";
const std::string badName = failureReportText("Unzul\x84ssiger Dateiname", "0E5D:0050");

// The tree every case starts from: three tables CUST.DBF, each holding one record
// that says where it is.
//   CUST.DBF               TOP
//   app.v2/data/CUST.DBF   DATA
//   t/CUST.DBF             T
void writeTree(const TempDir& dir) {
  auto table = [](const fs::path& where, const std::string& record) {
    fs::create_directories(where);
    TableRecipe t;
    t.field("NAME", 'C', 4).record({record});
    t.writeTo(where, "CUST");
  };
  table(dir.path(), "TOP");
  table(dir.file("app.v2/data"), "DATA");
  table(dir.file("t"), "T");
}

// The listing of a tree table as the run writes it, from the structure report's
// first line to the record's line.
struct Listed {
  std::string tableFileName;  // as the report's first line shows it
  std::string record;         // which table: TOP, DATA or T
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> input;  // piped to standard input; none: /dev/null
  std::string startIn;               // the directory of the tree the run starts in
  std::optional<Listed> listed;      // a table listed (after `out`), or else:
  std::string out = {};              // every byte of standard output
  int status = 0;
  std::vector<std::string> created = {};  // files that must be new in the tree afterwards
};

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeTree(dir);
    DirectorySnapshot before(dir.path());
    Invocation run = Invocation::tool().args(c.args).workingDirectory(dir.file(c.startIn));
    if (c.input) run.stdinPipe(*c.input);
    RunResult r = run.run();

    EXPECT_TRUE(r.exitedWith(c.status)) << r.describe();
    // Each file the run creates is said on standard error, by its host path.
    std::string notes;
    for (const std::string& file : c.created) {
      notes +=
          "kalmirox: created empty file " + fs::canonical(dir.path()).string() + "/" + file + "\n";
    }
    EXPECT_EQ(r.err, notes);
    if (c.listed) {
      std::string head = "Structure for database: " + c.listed->tableFileName + "\r\n";
      std::size_t at = r.out.find(head);
      EXPECT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(r.out.substr(0, at), c.out);  // what came before the report
      std::string record = c.listed->record;
      record.resize(4, ' ');  // the field's width
      EXPECT_TRUE(r.out.ends_with("\r\n" + record + "\r\n")) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    std::vector<std::string> expected;
    for (const std::string& file : c.created) expected.push_back(file + ": created");
    EXPECT_EQ(before.changesSince(), expected);
  }
}

std::string absolute(const TempDir& dir, const std::string& below) {
  return dir.path().string() + "/" + below;
}

TEST(CommandLine, DotsInDirectoriesStayAndDotComponentsResolve) {
  runCases({
      {"a dot in a directory",
       {"app.v2/data/cust"},
       {},
       "",
       Listed{"APP.V2/DATA/CUST.DBF", "DATA"}},
      {"backslashes", {"app.v2\\data\\cust.txt"}, {}, "", Listed{"APP.V2\\DATA\\CUST.DBF", "DATA"}},
      {"the current directory", {"./cust"}, {}, "", Listed{"./CUST.DBF", "TOP"}},
      {"as find -exec hands it over", {"./t/CUST.DBF"}, {}, "", Listed{"./T/CUST.DBF", "T"}},
      {"the parent directory", {"../t/cust"}, {}, "app.v2", Listed{"../T/CUST.DBF", "T"}},
      {"parents with backslashes",
       {"..\\..\\t\\cust"},
       {},
       "app.v2/data",
       Listed{"..\\..\\T\\CUST.DBF", "T"}},
      {"a directory that .. takes away is never looked up",
       {"nosuch/../t/cust"},
       {},
       "",
       Listed{"NOSUCH/../T/CUST.DBF", "T"}},
      {"the extension is still cut", {"cust.txt"}, {}, "", Listed{"CUST.DBF", "TOP"}},
      {"at the first dot of the file's own name",
       {"t/cust.a.b"},
       {},
       "",
       Listed{"T/CUST.DBF", "T"}},
      {"a missing table is created where it is named",
       {"app.v2/data/new"},
       {},
       "",
       {},
       notDbase,
       65,
       {"app.v2/data/NEW.DBF"}},
      {"a.b.c still names A.DBF", {"a.b.c"}, {}, "", {}, notDbase, 65, {"A.DBF"}},
      {"a removed component is held to the rules", {"a.b.c/../cust"}, {}, "", {}, badName, 1, {}},
      {"a component beginning with a dot", {".x/../cust"}, {}, "", {}, badName, 1, {}},
      {"a name beginning with a dot", {".cust"}, {}, "", {}, badName, 1, {}},
      {".. above the root", {"/../cust"}, {}, "", {}, badName, 1, {}},
  });
}

TEST(CommandLine, AbsolutePathsThroughDottedDirectories) {
  for (const std::string below : {"app.v2/data/cust", "app.v2/./data/../data/cust.dbf"}) {
    SCOPED_TRACE(below);
    TempDir tree;
    writeTree(tree);
    DirectorySnapshot before(tree.path());
    RunResult r = Invocation::tool().arg(absolute(tree, below)).run();
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    std::string name = upper(absolute(tree, below));
    name = name.substr(0, name.rfind("CUST")) + "CUST.DBF";
    EXPECT_TRUE(r.out.starts_with("Structure for database: " + name + "\r\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("DATA\r\n")) << r.out;
    EXPECT_TRUE(before.changesSince().empty());
    EXPECT_FALSE(fs::exists(tree.file("APP.DBF")));
  }
}

TEST(CommandLine, BlanksAtTheEndOfANamePartArePadding) {
  const std::string typedBlanks = prompt + "   \r\n" + badName;
  runCases({
      {"a trailing blank", {"cust "}, {}, "", Listed{"CUST .DBF", "TOP"}},
      {"an empty argument after the name", {"cust", ""}, {}, "", Listed{"CUST .DBF", "TOP"}},
      {"blanks after a directory and after the name",
       {"t  /cust", "   "},
       {},
       "",
       Listed{"T  /CUST    .DBF", "T"}},
      {"blanks after a dotted directory",
       {"app.v2 /data /cust"},
       {},
       "",
       Listed{"APP.V2 /DATA /CUST.DBF", "DATA"}},
      {"a typed name with blanks after it",
       {},
       "cust   \r",
       "",
       Listed{"CUST   .DBF", "TOP"},
       prompt + "cust   \r\n"},
      {"a typed line of blanks", {}, "   \r", "", {}, typedBlanks, 1, {}},
      {"a directory of blanks", {"t/   /cust"}, {}, "", {}, badName, 1, {}},
      {"a blank inside a name stays", {"cu st"}, {}, "", {}, notDbase, 65, {"CU ST.DBF"}},
  });
}

TEST(CommandLine, ALineFeedEndsAPipedName) {
  runCases({
      {"as echo ends it", {}, "cust\n", "", Listed{"CUST.DBF", "TOP"}, prompt + "cust\r\n"},
      {"a path, then more lines",
       {},
       "t/cust\nleft\n",
       "",
       Listed{"T/CUST.DBF", "T"},
       prompt + "t/cust\r\n"},
      {"CR LF",
       {},
       "app.v2/data/cust\r\n",
       "",
       Listed{"APP.V2/DATA/CUST.DBF", "DATA"},
       prompt + "app.v2/data/cust\r\n"},
      {"an empty line", {}, "\ncust\n", "", {}, prompt + "\r\n", 0, {}},
  });
}

TEST(CommandLine, HelpAndVersionAloneAnswerAndCreateNothing) {
  const std::string version = std::string("kalmirox ") + KALMIROX_VERSION + "\n";
  runCases({
      {"--version", {"--version"}, {}, "", {}, version, 0, {}},
      {"--version with input waiting", {"--version"}, "cust\r", "", {}, version, 0, {}},
      {"-h is a table name", {"-h"}, {}, "", {}, notDbase, 65, {"-H.DBF"}},
      {"-V is a table name", {"-V"}, {}, "", {}, notDbase, 65, {"-V.DBF"}},
      {"--help with more arguments is a table name",
       {"--help", "x"},
       {},
       "",
       {},
       notDbase,
       65,
       {"--HELP X.DBF"}},
      {"--version after a blank is a table name, one too long",
       {" --version"},
       {},
       "",
       {},
       badName,
       1,
       {}},
  });

  TempDir dir;
  DirectorySnapshot before(dir.path());
  RunResult r = Invocation::tool()
                    .arg("--help")
                    .env("NO87", "echoed only in table runs")
                    .workingDirectory(dir.path())
                    .run();
  EXPECT_TRUE(r.exitedWith(0)) << r.describe();
  // The synopsis of the manual page.
  EXPECT_TRUE(
      r.out.starts_with("Usage: kalmirox [TABLE ...]\n"
                        "       kalmirox --help | --version\n"))
      << r.out;
  EXPECT_NE(r.out.find("\nSee kalmirox(1).\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  for (const char* status : {" 0 ", " 1 ", " 65 ", " 130 ", " 255 "}) {
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
  }
  EXPECT_TRUE(before.changesSince().empty());
}

TEST(CommandLine, HelpThatCannotBeWrittenIsNoSuccess) {
  // /dev/full takes no byte: the text is lost, and the run says so.
  RunResult full = Invocation(fs::path("/bin/sh"))
                       .args({"-c", "exec \"$0\" --help >/dev/full", toolBinary().string()})
                       .run();
  EXPECT_TRUE(full.exitedWith(74)) << full.describe();
  EXPECT_EQ(full.err, "kalmirox: standard output: No space left on device\n");
  // A reader that went away before the text came (| head) is no loss: the tool
  // writes after its reader has ended, and its status comes out on descriptor 4.
  RunResult closed =
      Invocation(fs::path("/bin/sh"))
          .args({"-c", "exec 4>&1; (sleep 0.5; \"$0\" --help; echo \"status $?\" >&4) | true",
                 toolBinary().string()})
          .run();
  EXPECT_EQ(closed.out, "status 0\n") << closed.describe();
  EXPECT_EQ(closed.err, "");
}

}  // namespace
}  // namespace kalmirox::support

// The manual page's EXAMPLES, run as a user would type them, in a shell, in a
// directory holding the sample table three times: each must do what the page says
// of it. A command the page shows and this test does not know fails the test, so
// a new example comes with its check.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = KALMIROX_SOURCE_DIR;

// The commands of the page's EXAMPLES section: the bold line of each entry, its
// roff escapes undone.
std::vector<std::string> pageExamples() {
  const std::string page = readBytes(sourceDir / "doc/kalmirox.1");
  std::size_t section = page.find("\n.SH EXAMPLES\n");
  if (section == std::string::npos) return {};
  std::size_t end = std::min(page.find("\n.SH ", section + 1), page.size());
  std::vector<std::string> commands;
  for (std::size_t at = section; at < end;) {
    std::size_t next = std::min(page.find('\n', at + 1), end);
    std::string line = page.substr(at + 1, next - at - 1);
    if (line.starts_with(".B ")) {
      std::string command;
      for (std::size_t i = 3; i < line.size(); ++i) {
        if (line.compare(i, 4, "\\(dq") == 0) {
          command += '"';
          i += 3;
        } else if (line[i] == '\\' && i + 1 < line.size() &&
                   (line[i + 1] == '-' || line[i + 1] == 'e')) {
          command += line[i + 1] == '-' ? '-' : '\\';
          ++i;
        } else {
          command += line[i];
        }
      }
      commands.push_back(command);
    }
    at = next;
  }
  return commands;
}

// The sample table's listing under the name the run gives it.
std::string sampleListing(const std::string& tableFileName) {
  std::string listing = readBytes(sourceDir / "tests/e2e/expected/CUST.LST");
  return "Structure for database: " + tableFileName + listing.substr(listing.find("\r\n"));
}

// The directory an example runs in: the sample table as CUST, data/CUST, app.v2/CUST
// and, under a long name as Unix users give them, "My Tables 2024/CUST".
void writeSamples(const TempDir& dir) {
  for (const fs::path below : {"", "data", "app.v2", "My Tables 2024"}) {
    fs::create_directories(dir.path() / below);
    for (const char* file : {"CUST.DBF", "CUST.DBT"}) {
      fs::copy_file(sourceDir / "examples" / file, dir.path() / below / file);
    }
  }
}

// Runs the command in sh in `dir`, with the built kalmirox first on PATH.
RunResult inShell(const std::string& command, const TempDir& dir) {
  return Invocation(fs::path("/bin/sh"))
      .args({"-c", command})
      .env("PATH", toolBinary().parent_path().string() + ":/usr/bin:/bin")
      .workingDirectory(dir.path())
      .run();
}

struct Outcome {
  RunResult run;
  std::vector<std::string> changes;  // in the sample directory
};

using Check = std::function<void(const std::string& command, const Outcome&, const TempDir&)>;

void expectListed(const Outcome& outcome, const std::string& expected) {
  EXPECT_TRUE(outcome.run.exitedWith(0)) << outcome.run.describe();
  EXPECT_EQ(outcome.run.out, expected);
  EXPECT_EQ(outcome.run.err, "");
  EXPECT_TRUE(outcome.changes.empty());
}

const std::map<std::string, Check>& checks() {
  static const std::map<std::string, Check> known = {
      {"kalmirox cust", [](const std::string&, const Outcome& o,
                           const TempDir&) { expectListed(o, sampleListing("CUST.DBF")); }},
      {"kalmirox data/cust > cust.txt",
       [](const std::string&, const Outcome& o, const TempDir& dir) {
         EXPECT_TRUE(o.run.exitedWith(0)) << o.run.describe();
         EXPECT_EQ(o.run.out, "");
         EXPECT_EQ(dir.read("cust.txt"), sampleListing("DATA/CUST.DBF"));
         EXPECT_EQ(o.changes, std::vector<std::string>{"cust.txt: created"});
       }},
      {"kalmirox ./app.v2/cust",
       [](const std::string&, const Outcome& o, const TempDir&) {
         expectListed(o, sampleListing("./APP.V2/CUST.DBF"));
       }},
      {"kalmirox \"My Tables 2024/cust\"",
       [](const std::string&, const Outcome& o, const TempDir&) {
         expectListed(o, sampleListing("MY TABLES 2024/CUST.DBF"));
       }},
      {"echo cust | kalmirox",
       [](const std::string&, const Outcome& o, const TempDir&) {
         expectListed(
             o, "Please enter the name of a database file  cust\r\n" + sampleListing("CUST.DBF"));
       }},
      {"find . -name CUST.DBF -exec kalmirox {} \\;",
       [](const std::string&, const Outcome& o, const TempDir&) {
         // In the order find meets them.
         std::string rest = o.run.out;
         for (const char* name :
              {"./CUST.DBF", "./DATA/CUST.DBF", "./APP.V2/CUST.DBF", "./MY TABLES 2024/CUST.DBF"}) {
           std::size_t at = rest.find(sampleListing(name));
           ASSERT_NE(at, std::string::npos) << name << " is not listed:\n" << o.run.out;
           rest.erase(at, sampleListing(name).size());
         }
         EXPECT_EQ(rest, "");
         EXPECT_TRUE(o.run.exitedWith(0)) << o.run.describe();
         EXPECT_TRUE(o.changes.empty());
       }},
      {"kalmirox cust | iconv -f CP437 -t UTF-8",
       [](const std::string& command, const Outcome& o, const TempDir&) {
         expectListed(o, sampleListing("CUST.DBF"));  // its bytes are ASCII
         // A table that fails: the report's German letter arrives as UTF-8.
         TempDir failing;
         TableRecipe t;
         t.field("NAME", 'C', 4).record({"ABCD"});
         t.header().recordCount = 40000;
         t.writeTo(failing.path(), "CUST");
         RunResult r = inShell(command, failing);
         EXPECT_NE(r.out.find("\r\n\xC3\x9C"
                              "berlauf in Zeile Keine Zeilennummer in Modul KALMIROX"),
                   std::string::npos)
             << r.describe() << r.out;
       }},
      {"kalmirox --version",
       [](const std::string&, const Outcome& o, const TempDir&) {
         expectListed(o, std::string("kalmirox ") + KALMIROX_VERSION + "\n");
       }},
  };
  return known;
}

TEST(ManPageExamples, EveryExampleDoesWhatThePageSays) {
  const std::vector<std::string> commands = pageExamples();
  ASSERT_FALSE(commands.empty()) << "doc/kalmirox.1 has no EXAMPLES";
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    auto check = checks().find(command);
    ASSERT_NE(check, checks().end()) << "an example this test does not check";
    TempDir dir;
    writeSamples(dir);
    DirectorySnapshot before(dir.path());
    RunResult run = inShell(command, dir);
    check->second(command, Outcome{run, before.changesSince()}, dir);
  }
  // And the test checks nothing the page does not show.
  for (const auto& [command, check] : checks()) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
        << "no longer an example of the page: " << command;
  }
}

}  // namespace
}  // namespace kalmirox::support

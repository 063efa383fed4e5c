// A run under tight memory always ends with a report: the start-up failure when
// the run cannot start, the failure for exhausted storage when the listing runs
// out, or the whole listing; never a signal or std::terminate.
#include <cstddef>
#include <gtest/gtest.h>
#include <string>

#include "support/table_builder.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

constexpr std::size_t kib = 1024;

// The report of the start-up failure for want of storage, and the start of the
// report of failure 7 (its address names the step that ran out).
const std::string noRoomToStart =
    "\r\nLaufzeitfehler R6008\r\n- Nicht gen\x81gend Speicher f\x81r Argumente\r\n";
const std::string outOfStorage = "\r\nSpeicherkapazit\x84t reicht nicht aus in Zeile ";

RunResult listWithin(const TempDir& dir, std::size_t limit) {
  return Invocation::tool().arg("cust").workingDirectory(dir.path()).addressSpaceLimit(limit).run();
}

bool listsWhole(const RunResult& r, const std::string& listing) {
  return r.exitedWith(0) && r.out == listing;
}

// The smallest limit, in whole pages, under which the run lists the whole table.
std::size_t smallestLimitThatFits(const TempDir& dir, const std::string& listing) {
  std::size_t low = 1024 * kib;  // too small for any program of this host to load
  std::size_t high = 256 * 1024 * kib;
  while (high - low > 4 * kib) {
    const std::size_t middle = (low + high) / 2 / (4 * kib) * (4 * kib);
    (listsWhole(listWithin(dir, middle), listing) ? high : low) = middle;
  }
  return high;
}

TEST(TightMemory, EveryLimitAroundTheRunsNeedEndsWithAReportNeverASignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit near the run's "
                  "need; the sweep runs in the plain build (./dev test)";
#endif
  TempDir dir;
  TableRecipe t;
  t.field("NAME", 'C', 30).field("SUM", 'N', 8, 2).field("NOTES", 'M', 10);
  for (int i = 0; i < 200; ++i) {
    t.record({"name " + std::to_string(i), std::to_string(i) + ".5",
              t.memo("memo text " + std::to_string(i) + "\r\n" + std::string(100, 'x'))});
  }
  t.writeTo(dir.path(), "CUST");
  const RunResult whole = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
  ASSERT_TRUE(whole.exitedWith(0)) << whole.describe();

  const std::size_t fits = smallestLimitThatFits(dir, whole.out);
  int started = 0;
  int listed = 0;
  for (std::size_t limit = fits - 400 * kib; limit <= fits + 200 * kib; limit += 8 * kib) {
    SCOPED_TRACE(std::to_string(limit / kib) + " KiB, the run fits from " +
                 std::to_string(fits / kib) + " KiB");
    const RunResult r = listWithin(dir, limit);
    ASSERT_FALSE(r.signal) << r.describe();
    if (r.exitedWith(127) && r.out.empty()) {
      // The host's loader could not even map the program: none of its code ran.
      continue;
    }
    EXPECT_EQ(r.err, "");
    if (r.exitedWith(255)) {
      EXPECT_EQ(r.out, noRoomToStart);
      ++started;
    } else if (r.exitedWith(1)) {
      const std::size_t report = r.out.rfind(outOfStorage);
      ASSERT_NE(report, std::string::npos) << r.out;
      EXPECT_EQ(whole.out.compare(0, report, r.out, 0, report), 0);  // listed up to the report
    } else {
      EXPECT_TRUE(listsWhole(r, whole.out)) << r.describe();
      ++listed;
    }
  }
  // The sweep reaches from where the run cannot start to where it lists.
  EXPECT_GT(started, 0);
  EXPECT_GT(listed, 0);
}

}  // namespace
}  // namespace kalmirox::support

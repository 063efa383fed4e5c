// The fault shim's own tests: a probe that makes one kind of call again and again,
// run with the shim loaded, shows which calls failed and with what errno; so these
// pass or fail whatever state the tool itself is in.
#include "support/fault_shim.h"

#include <gtest/gtest.h>
#include <string>

#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

// One line per call of `function` on `path`: "ok" or the errno's name.
RunResult probe(const std::string& function, const std::string& path, int times,
                const Fault& fault) {
  Invocation probe(FAULT_PROBE_BINARY);
  probe.args({function, path, std::to_string(times)});
  return withFault(probe, fault).run();
}

TEST(FaultShim, EachFunctionFailsFromTheChosenCallForTheChosenCount) {
  TempDir dir;
  const std::string file = dir.write("CUST.DBF", "table bytes").string();
  const std::string directory = dir.path().string();
  struct Case {
    const char* function;
    std::string path;
  };
  const Case cases[] = {
      {"opendir", directory}, {"readdir", directory}, {"pread", file}, {"read", file},
      {"write", "/dev/null"}, {"open", file},         {"fstat", file}, {"lstat", file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const RunResult twoFromTheSecond = probe(
        c.function, c.path, 5, {.function = c.function, .call = 2, .count = 2, .error = "EIO"});
    ASSERT_TRUE(twoFromTheSecond.exitedWith(0)) << twoFromTheSecond.describe();
    EXPECT_EQ(twoFromTheSecond.out, "ok\nEIO\nEIO\nok\nok\n");
    const RunResult everyOneFromTheThird =
        probe(c.function, c.path, 5, {.function = c.function, .call = 3, .count = 0, .error = "5"});
    EXPECT_EQ(everyOneFromTheThird.out, "ok\nok\nEIO\nEIO\nEIO\n");
    // Another function's fault leaves this one alone.
    const std::string other = c.function == std::string("lstat") ? "fstat" : "lstat";
    EXPECT_EQ(probe(c.function, c.path, 2, {.function = other, .count = 0, .error = "EIO"}).out,
              "ok\nok\n");
  }
}

TEST(FaultShim, ThePathOrTheDescriptorChoosesTheCallsThatCount) {
  TempDir dir;
  const std::string table = dir.write("CUST.DBF", "table").string();
  const std::string memo = dir.write("CUST.DBT", "memo").string();
  const Fault onTheMemo{
      .function = "pread", .call = 1, .count = 0, .error = "ESTALE", .path = "CUST.DBT"};
  EXPECT_EQ(probe("pread", table, 2, onTheMemo).out, "ok\nok\n");
  EXPECT_EQ(probe("pread", memo, 2, onTheMemo).out, "ESTALE\nESTALE\n");
  const Fault opening{.function = "open", .call = 1, .count = 1, .error = "EACCES", .path = ".DBT"};
  EXPECT_EQ(probe("open", table, 2, opening).out, "ok\nok\n");
  EXPECT_EQ(probe("open", memo, 2, opening).out, "EACCES\nok\n");
  // The probe writes to standard error ("-").
  const RunResult onTheStream =
      probe("write", "-", 2, {.function = "write", .count = 0, .error = "EIO", .fd = 2});
  EXPECT_EQ(onTheStream.out, "EIO\nEIO\n");
  EXPECT_EQ(onTheStream.err, "");
  const RunResult onAnother =
      probe("write", "-", 2, {.function = "write", .count = 0, .error = "EIO", .fd = 1});
  EXPECT_EQ(onAnother.out, "ok\nok\n");
  EXPECT_EQ(onAnother.err, "ww");
}

TEST(FaultShim, WithoutAFunctionOrWithAnUnknownErrnoNothingFails) {
  TempDir dir;
  const std::string file = dir.write("CUST.DBF", "table").string();
  EXPECT_EQ(probe("read", file, 2, {.function = "", .count = 0, .error = "EIO"}).out, "ok\nok\n");
  EXPECT_EQ(probe("read", file, 2, {.function = "read", .count = 0, .error = "ENOSUCH"}).out,
            "ok\nok\n");
}

}  // namespace
}  // namespace kalmirox::support

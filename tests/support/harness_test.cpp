// The harness's own tests: what end-to-end tests take from a run (bytes, status,
// signal, timeout) checked against a stand-in child of known behaviour, so that
// these pass or fail whatever state the tool itself is in.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

using namespace std::chrono_literals;

Invocation echoChild() { return Invocation(ECHO_CHILD_BINARY); }

// Every byte value, NUL, the end-of-file byte 26 and CR LF among them.
std::string allByteValues() {
  std::string bytes;
  // The counter is an int, as no 8-bit type reaches 256 to end the loop.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  // The total is 256 + 4 + 3 = 263 bytes. The last NULs are built by count because a NUL in a
  // literal would end it here.
  return bytes + "\r\n\x1A\x1A" + std::string(3, '\0');
}

TEST(HarnessCapture, OutputErrorAndStatusAreExact) {
  const RunResult r =
      echoChild()
          .args({"out", "two words\r\n", "err", "oops\x01", "out", "\xFF", "exit", "3"})
          .run();
  EXPECT_EQ(r.out, "two words\r\n\xFF");
  EXPECT_EQ(r.err, "oops\x01");
  EXPECT_TRUE(r.exitedWith(3)) << r.describe();
  EXPECT_FALSE(r.signal);
  EXPECT_FALSE(r.timedOut);
}

TEST(HarnessCapture, FullPipesOnAllThreeSidesDoNotDeadlock) {
  // 1 MiB each way is more than a pipe holds by default. The child writes its filler before it
  // copies its input, so a runner that first wrote all the input, or read one pipe to its end
  // before the other, could wait forever.
  const std::string input(1 << 20, 'i');
  const RunResult r = echoChild().args({"big", "1048576", "copy"}).stdinPipe(input).run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe().substr(0, 200);
  EXPECT_EQ(r.out, std::string(1 << 20, 'o') + input);
  EXPECT_EQ(r.err, std::string(1 << 20, 'e'));
}

TEST(HarnessInput, BytesReachStandardInputUnchanged) {
  struct Case {
    const char* name;
    Invocation invocation;
    std::string kind;
    std::string input;
  };
  const std::string bytes = allByteValues();
  const std::vector<Case> cases = {
      {"pipe", echoChild().stdinPipe(bytes), "fifo\n", bytes},
      {"file", echoChild().stdinFile(bytes), "file\n", bytes},
      {"empty pipe", echoChild().stdinPipe(""), "fifo\n", ""},
      {"empty file", echoChild().stdinFile(""), "file\n", ""},
      {"/dev/null", echoChild().stdinDevNull(), "chardev\n", ""},
      {"/dev/null unless told", echoChild(), "chardev\n", ""},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is printed before the input is copied, so one output shows both what standard input
    // is and which bytes came through it.
    const RunResult r = c.invocation.args({"stdin-kind", "copy"}).run();
    ASSERT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, c.kind + c.input);
  }
}

TEST(HarnessInput, ChildThatNeverReadsItsInputDoesNotEndTheTest) {
  // Writing into a pipe whose reader has exited raises SIGPIPE, which by default would end the
  // test process; a child that merely exits early must not count as a failure.
  const RunResult r = echoChild().args({"exit", "4"}).stdinPipe(std::string(1 << 20, 'x')).run();
  EXPECT_TRUE(r.exitedWith(4)) << r.describe();
}

TEST(HarnessInput, AStreamClosedForTheChildIsClosedWhenItStarts) {
  struct Case {
    int closed;
    std::vector<std::string> commands;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {0, {"stdin-kind", "err", "e"}, "other\n", "e"},
      {1, {"err", "e"}, "", "e"},
      {2, {"stdin-kind", "out", "o"}, "chardev\no", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    const RunResult r = echoChild().args(c.commands).closedStream(c.closed).run();
    EXPECT_TRUE(r.exitedWith(0)) << r.describe();
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // Writing to a closed stream fails: the stand-in ends with its status for that.
  EXPECT_TRUE(echoChild().args({"out", "o"}).closedStream(1).run().exitedWith(120));
}

TEST(HarnessEnvironment, ChildStartsFromTheMinimalEnvironment) {
  ::setenv("KALMIROX_HARNESS_PROBE", "leaked", 1);
  // The probe is set in the test's own environment, so it would show here if the child inherited
  // that.
  const RunResult plain =
      echoChild().args({"env", "KALMIROX_HARNESS_PROBE", "env", "PATH", "env", "NO87"}).run();
  ::unsetenv("KALMIROX_HARNESS_PROBE");
  EXPECT_EQ(plain.out, "<unset>\n/usr/bin:/bin\n<unset>\n");

  const RunResult changed = echoChild()
                                .env("NO87", "no coprocessor")
                                .env("NO87_EMPTY", "")
                                .unsetEnv("PATH")
                                .args({"env", "PATH", "env", "NO87", "env", "NO87_EMPTY"})
                                .run();
  // A variable set to nothing prints an empty line, unlike one that is absent.
  EXPECT_EQ(changed.out, "<unset>\nno coprocessor\n\n");
}

TEST(HarnessWorkingDirectory, ChildRunsWhereItIsTold) {
  const TempDir dir;
  const RunResult there = echoChild().workingDirectory(dir.path()).arg("cwd").run();
  // The temporary directory may lie behind a symbolic link, while the child reports the resolved
  // path.
  EXPECT_EQ(there.out, std::filesystem::canonical(dir.path()).string() + "\n");
  const RunResult here = echoChild().arg("cwd").run();
  EXPECT_EQ(here.out, std::filesystem::current_path().string() + "\n");
}

TEST(HarnessStart, ProgramOrDirectoryThatIsNotThereThrows) {
  const TempDir dir;
  // Both must throw from the run itself; an exit status could be mistaken for the program's own.
  EXPECT_THROW(Invocation(dir.file("no-such-program")).run(), std::runtime_error);
  EXPECT_THROW(echoChild().workingDirectory(dir.file("no-such-directory")).run(),
               std::runtime_error);
}

TEST(HarnessEnd, DeathBySignalIsReportedWithItsNumber) {
  // An ignored signal would stay ignored across exec; the child must get the default.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, &previous);
  const RunResult r = echoChild().args({"out", "partial", "raise", "15", "exit", "0"}).run();
  ::sigaction(SIGTERM, &previous, nullptr);
  // The child dies at its raise, so the exit 0 after it is never reached and no status is given;
  // what it wrote before is kept.
  EXPECT_EQ(r.signal, SIGTERM) << r.describe();
  EXPECT_FALSE(r.exitStatus);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "partial");
}

TEST(HarnessEnd, HangIsKilledAtTheTimeoutAndKeepsItsOutput) {
  const RunResult r =
      echoChild().args({"out", "before the hang", "sleep", "60000"}).timeout(300ms).run();
  // The 60-second sleep outlasts the 300 ms limit by far. A killed child sets both the timeout
  // mark and the signal, which keeps it apart from a child that died by itself.
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_FALSE(r.exitStatus);
  EXPECT_EQ(r.out, "before the hang");
}

TEST(HarnessOutput, StandardOutputCanBeNonBlockingAndReadSlowly) {
  const RunResult plain = echoChild().arg("stdout-mode").run();
  EXPECT_EQ(plain.out, "blocking\n");
  const RunResult set = echoChild().stdoutNonBlocking().arg("stdout-mode").run();
  EXPECT_EQ(set.out, "nonblocking\n");
  // The stand-in gives up at the first write that is refused: a slow reader fills
  // the pipe, and the non-blocking write meets EAGAIN.
  const RunResult full =
      echoChild().stdoutNonBlocking().stdoutReadPause(5ms).args({"big", "4194304"}).run();
  EXPECT_TRUE(full.exitedWith(120)) << full.describe().substr(0, 200);
  EXPECT_LT(full.out.size(), 4194304u);
}

TEST(HarnessLimits, TheAddressSpaceLimitReachesTheChild) {
  // A shell says it in KiB; the stand-in cannot, as a sanitized build needs more
  // address space than any limit allows.
  const RunResult r =
      Invocation("/bin/sh").args({"-c", "ulimit -v"}).addressSpaceLimit(512u << 20).run();
  // 512 << 20 bytes are 512 MiB, which the shell gives as 512 << 10 = 524288 KiB.
  EXPECT_EQ(r.out, std::to_string(512u << 10) + "\n");
}

TEST(HarnessStart, AStartedChildCanBeWatchedAndSignalledBeforeItFinishes) {
  RunningProcess child = echoChild().args({"out", "before", "sleep", "60000"}).start();
  // The child sleeps only after its output step. A signal sent before that could end it with
  // nothing written, and the last check would fail.
  ASSERT_TRUE(child.awaitSleeping());
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const RunResult r = child.finish();
  EXPECT_EQ(r.signal, SIGTERM) << r.describe();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "before");
}

// A test that needs an unprivileged user gets one also when the suite runs as root.
TEST(HarnessUser, AnUnprivilegedChildHasNeitherRootsUserNorItsGroups) {
  const RunResult user = Invocation("/usr/bin/id").arg("-u").asUnprivilegedUser().run();
  ASSERT_TRUE(user.exitedWith(0)) << user.describe();
  EXPECT_NE(user.out, "0\n");
  if (::geteuid() == 0) {
    EXPECT_EQ(user.out, "65534\n");
  }
  const RunResult groups = Invocation("/usr/bin/id").arg("-G").asUnprivilegedUser().run();
  ASSERT_TRUE(groups.exitedWith(0)) << groups.describe();
  EXPECT_EQ((" " + groups.out).find(" 0 "), std::string::npos) << groups.out;
  EXPECT_EQ((" " + groups.out).find(" 0\n"), std::string::npos) << groups.out;
}

}  // namespace
}  // namespace kalmirox::support

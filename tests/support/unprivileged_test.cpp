// Runs as the user whom file modes bind: a program and test code alike must run
// as that user, with no group of root's, wherever the build tree lies, and in a
// directory of that user's that is removed whatever modes a test left in it.
#include "support/unprivileged.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/tool_runner.h"

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

Invocation echoChild() { return Invocation(ECHO_CHILD_BINARY); }

// Root's are all dropped; anyone else keeps their own.
int expectedGroups() { return ::geteuid() == 0 ? 0 : ::getgroups(0, nullptr); }

TEST(Unprivileged, TheUserIsNobodyForRootAndItselfForAnyoneElse) {
  const UserIds user = unprivilegedUser();
  if (::geteuid() == 0) {
    EXPECT_EQ(user.uid, 65534u);
    EXPECT_EQ(user.gid, 65534u);
  } else {
    EXPECT_EQ(user.uid, ::geteuid());
    EXPECT_EQ(user.gid, ::getegid());
  }
}

// A checkout under /root is no place nobody can reach: the program is started all
// the same, from a descriptor opened before the switch.
TEST(Unprivileged, AProgramTheUserCannotReachByItsPathStillStarts) {
  TempDir shut;  // the test's own, mode 0700
  const fs::path program = shut.file("echo_child");
  fs::copy_file(ECHO_CHILD_BINARY, program);
  UserDirectory dir;
  const RunResult r =
      Invocation(program).arg("cwd").workingDirectory(dir.path()).asUnprivilegedUser().run();
  ASSERT_TRUE(r.exitedWith(0)) << r.describe();
  EXPECT_EQ(r.out, dir.path().string() + "\n");
}

TEST(Unprivileged, ADirectoryTheUserCannotEnterIsNoPlaceToStartIn) {
  UserDirectory dir;
  fs::create_directory(dir.file("SHUT"));
  dir.handOver();
  ::chmod(dir.file("SHUT").c_str(), 0);
  EXPECT_THROW(echoChild().workingDirectory(dir.file("SHUT")).asUnprivilegedUser().run(),
               std::runtime_error);
}

TEST(Unprivileged, TestCodeRunsAsTheUserWhomFileModesBind) {
  UserDirectory dir;
  dir.write("SHUT", "no one's");
  ::chmod(dir.file("SHUT").c_str(), 0);
  const ChildEnd end = runUnprivileged(dir.path(), [&dir] {
    return ::geteuid() == unprivilegedUser().uid && ::getgroups(0, nullptr) == expectedGroups() &&
           fs::current_path() == dir.path() && ::open("SHUT", O_RDONLY) < 0 && errno == EACCES;
  });
  EXPECT_TRUE(end.passed) << end.description;
}

TEST(Unprivileged, TestCodeThatFailsOrThrowsFailsTheChild) {
  UserDirectory dir;
  const ChildEnd failed = runUnprivileged(dir.path(), [] { return false; });
  EXPECT_FALSE(failed.passed);
  EXPECT_EQ(failed.description, "failed (its failures are above)");
  const ChildEnd threw = runUnprivileged(
      dir.path(), []() -> bool { throw std::runtime_error("thrown on purpose by the test"); });
  EXPECT_FALSE(threw.passed);
  EXPECT_EQ(threw.description, "threw (its message is above)");
}

TEST(Unprivileged, TheDirectoryAndWhatIsHandedOverAreTheUsers) {
  UserDirectory dir;
  EXPECT_EQ(dir.path().parent_path(), "/tmp");
  fs::create_directories(dir.file("a/b"));
  dir.write("a/b/FILE", "x");
  dir.handOver();
  for (const char* name : {"", "a", "a/b", "a/b/FILE"}) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::stat(dir.file(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, unprivilegedUser().uid);
    EXPECT_EQ(status.st_gid, unprivilegedUser().gid);
  }
}

// Made and removed by the user itself, whom the modes bind as they bind its tests.
TEST(Unprivileged, TheDirectoryGoesWhateverModesAreLeftInIt) {
  UserDirectory start;
  const ChildEnd end = runUnprivileged(start.path(), [] {
    fs::path kept;
    {
      UserDirectory dir;
      kept = dir.path();
      fs::create_directories(dir.file("a/b"));
      dir.write("a/b/FILE", "x");
      ::chmod(dir.file("a/b").c_str(), 0);
      ::chmod(dir.file("a").c_str(), 0333);
      ::chmod(dir.path().c_str(), 0);
    }
    return !fs::exists(kept);
  });
  EXPECT_TRUE(end.passed) << end.description;
}

}  // namespace
}  // namespace kalmirox::support

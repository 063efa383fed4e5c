// Runs as a user whom file modes bind, for the tests of what a mode forbids. Run
// by root (as CI runs the suite) such a test would see every mode granted, so the
// part that must be judged by the modes runs as nobody instead, in a child:
//
//   UserDirectory dir;                        // under /tmp, the user's
//   table.writeTo(dir.path(), "CUST");
//   dir.handOver();                           // the files too
//   ::chmod(dir.file("CUST.DBF").c_str(), 0444);
//   RunResult r = Invocation::tool().arg("cust").workingDirectory(dir.path())
//                     .asUnprivilegedUser().run();
//
//   inUnprivilegedChild(dir.path(), [&] { ... EXPECT_...; });  // test code itself
//
// Run by any other user, the test is that user's already and nothing is switched.
#pragma once

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>

#include "support/temp_dir.h"

namespace kalmirox::support {

struct UserIds {
  uid_t uid;
  gid_t gid;
};

// The user whom file modes bind: this process's own when it is not root, else
// nobody (uid and gid 65534).
UserIds unprivilegedUser();

// Makes the calling process that user for good: no supplementary groups, its
// group, its user. Only async-signal-safe calls, for a child between fork and exec.
// 0, or the errno that refused the switch (EPERM when root's rights outlived it).
int becomeUnprivileged() noexcept;

// A fresh directory under /tmp that the unprivileged user owns. Under /tmp, not
// TMPDIR: every user can reach /tmp, while TMPDIR or a checkout may lie under a
// home (/root) that others cannot enter. Removed with everything in it, whatever
// modes a test left on its directories.
class UserDirectory : public TempDir {
 public:
  UserDirectory();
  ~UserDirectory();
  // Gives the directory and everything in it to the user, so that the modes a test
  // sets are the owner's: a file the test process wrote as root is root's until then.
  void handOver() const;
};

// How a child that ran test code ended.
struct ChildEnd {
  bool passed = false;
  std::string description;  // how it ended, for the test's message
};

// Runs `body` in a forked child as the unprivileged user, with `directory` as its
// current directory, and waits for it: passed when the switch worked and `body`
// returned true. An exception out of `body` fails it, with its message.
ChildEnd runUnprivileged(const std::filesystem::path& directory, const std::function<bool()>& body);

// Runs test code as the unprivileged user (runUnprivileged): its assertions report
// in the child as they fail, and the test fails when any did.
inline void inUnprivilegedChild(const std::filesystem::path& directory,
                                const std::function<void()>& body) {
  const ChildEnd end = runUnprivileged(directory, [&body] {
    body();
    return !::testing::Test::HasFailure();
  });
  EXPECT_TRUE(end.passed) << "the unprivileged child " << end.description;
}

}  // namespace kalmirox::support

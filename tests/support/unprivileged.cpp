#include "support/unprivileged.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <grp.h>
#include <stdexcept>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace kalmirox::support {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

bool runByRoot() { return ::geteuid() == 0; }

[[noreturn]] void failWithErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + ::strerror(errno));
}

// The child's exit statuses, beside 0 for a body that passed.
enum ChildStatus : int { bodyFailed = 1, bodyThrew, notSwitched, noDirectory };

// Gives a directory its owner's rights back before it is entered, so that a tree
// whose modes a test took away can be walked and removed by its owner.
void restoreOwnerRights(const fs::path& directory) {
  ::chmod(directory.c_str(), 0700);
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) restoreOwnerRights(entry.path());
  }
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 0:
      return "passed";
    case bodyFailed:
      return "failed (its failures are above)";
    case bodyThrew:
      return "threw (its message is above)";
    case notSwitched:
      return "could not become the unprivileged user";
    case noDirectory:
      return "could not enter its directory";
    default:
      return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
}

[[noreturn]] void endChild(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace

UserIds unprivilegedUser() {
  if (!runByRoot()) return {::geteuid(), ::getegid()};
  return {nobody, nobody};
}

int becomeUnprivileged() noexcept {
  if (!runByRoot()) return 0;
  const UserIds user = unprivilegedUser();
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
    return errno;
  }
  // A root whose rights survive the switch (a kept capability) would be no test.
  return ::setuid(0) == 0 ? EPERM : 0;
}

UserDirectory::UserDirectory() : TempDir(fs::path("/tmp")) { handOver(); }

UserDirectory::~UserDirectory() { restoreOwnerRights(path()); }

void UserDirectory::handOver() const {
  if (!runByRoot()) return;
  const UserIds user = unprivilegedUser();
  if (::lchown(path().c_str(), user.uid, user.gid) != 0) failWithErrno("lchown " + path().string());
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path())) {
    if (::lchown(entry.path().c_str(), user.uid, user.gid) != 0) {
      failWithErrno("lchown " + entry.path().string());
    }
  }
}

ChildEnd runUnprivileged(const fs::path& directory, const std::function<bool()>& body) {
  // What the test process holds in its buffers would be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) failWithErrno("fork");
  if (pid == 0) {
    if (becomeUnprivileged() != 0) endChild(notSwitched);
    if (::chdir(directory.c_str()) != 0) endChild(noDirectory);
    try {
      endChild(body() ? 0 : bodyFailed);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "exception in the unprivileged child: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "exception in the unprivileged child\n");
    }
    endChild(bodyThrew);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) failWithErrno("waitpid");
  }
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, describe(status)};
}

}  // namespace kalmirox::support

// Runs a program, by default the built kalmirox, as an end-to-end test sees it:
// its own arguments, working directory and environment, standard input from bytes
// the test gives, and standard output and standard error captured as exact bytes.
//
//   TempDir dir;
//   table.writeTo(dir.path(), "CUST");
//   RunResult r = Invocation::tool().arg("cust").workingDirectory(dir.path()).run();
//   ASSERT_TRUE(r.exitedWith(0)) << r.describe();
//   EXPECT_EQ(r.out, "Structure for database: CUST.DBF\r\n...");
//
// The child never inherits the test's environment or standard input: it starts
// from minimalEnvironment() and reads /dev/null unless told otherwise. Its
// signal dispositions and mask are the defaults, and it runs in a process group
// of its own. A run that outlasts its timeout (20 s unless set) is killed with
// SIGKILL, with the whole group, and reported as timed out, so a hang fails the
// test instead of holding up the suite.
//
// A test that acts on the child while it runs starts it instead:
//
//   RunningProcess child = Invocation::tool().arg("cust").start();
//   ASSERT_TRUE(child.awaitSleeping());   // e.g. blocked in a read
//   ::kill(child.pid(), SIGTERM);
//   RunResult r = child.finish();
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalmirox::support {

// How the child's standard input is connected. Both a pipe and a file count as
// redirected input for the tool; they are told apart only by the kind of file.
enum class InputKind {
  devNull,  // /dev/null, a character device
  pipe,     // a pipe fed with the given bytes, then closed
  file,     // a regular file (already unlinked) holding the given bytes
};

struct RunResult {
  std::string out;                // standard output, every byte
  std::string err;                // standard error, every byte
  std::optional<int> exitStatus;  // set when the process ended by exit
  std::optional<int> signal;      // set when a signal ended it (SIGKILL after a timeout)
  bool timedOut = false;

  bool exitedWith(int status) const { return exitStatus == status; }
  // How the run ended and what it wrote to standard error, for failure messages.
  std::string describe() const;
};

// The environment every child starts from: PATH=/usr/bin:/bin and nothing else.
std::map<std::string, std::string> minimalEnvironment();

// The path of the built kalmirox binary.
std::filesystem::path toolBinary();

class RunningProcess;

class Invocation {
 public:
  explicit Invocation(std::filesystem::path program);
  // An invocation of the built kalmirox.
  static Invocation tool();
  // A bash script that runs the built kalmirox as "$0", for what only a shell
  // sets up: `exec "$0" cust >&- 2>>CUST.DBF`, `ulimit -f 8`, a pipeline.
  static Invocation toolInShell(std::string script);

  // Appends one argument (argv[1] on); argv[0] is the program's file name.
  Invocation& arg(std::string argument);
  Invocation& args(const std::vector<std::string>& arguments);
  // The child's current directory; by default the test's own.
  Invocation& workingDirectory(std::filesystem::path directory);
  // Sets or removes one variable of the child's environment.
  Invocation& env(const std::string& name, std::string value);
  Invocation& unsetEnv(const std::string& name);
  // Standard input: /dev/null (the default), or these bytes through a pipe or a file.
  Invocation& stdinDevNull();
  Invocation& stdinPipe(std::string bytes);
  Invocation& stdinFile(std::string bytes);
  Invocation& timeout(std::chrono::milliseconds limit);
  // The child's address space limit (RLIMIT_AS), as `ulimit -v` sets it.
  Invocation& addressSpaceLimit(std::size_t bytes);
  // Standard output is set non-blocking (O_NONBLOCK) before the program starts.
  Invocation& stdoutNonBlocking();
  // Standard output is read slowly: one read of at most 64 KiB, then this pause.
  Invocation& stdoutReadPause(std::chrono::milliseconds pause);
  // Standard output's pipe holds this many bytes (F_SETPIPE_SZ; at least a page).
  Invocation& stdoutPipeSize(int bytes);
  // The program starts with this standard stream (0, 1 or 2) closed, as `2>&-`
  // leaves it; a closed standard output or error captures nothing.
  Invocation& closedStream(int fd);
  // The program runs as the user whom file modes bind (support/unprivileged.h):
  // when the test runs as root (as CI does), the child becomes nobody (65534)
  // with no other groups before it starts; else it keeps the test's own user,
  // unprivileged already. It is started from a descriptor opened before the
  // switch, so the build tree need not be reachable for that user; its working
  // directory must be.
  Invocation& asUnprivilegedUser();

  // Runs the program to its end or to the timeout. Throws std::runtime_error
  // when it cannot be started at all (no such program, no such directory).
  RunResult run() const;
  // Starts the program; its standard output and error are not read before
  // finish(). Throws as run() does.
  RunningProcess start() const;

 private:
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
  std::optional<std::filesystem::path> workingDirectory_;
  std::map<std::string, std::string> environment_ = minimalEnvironment();
  InputKind inputKind_ = InputKind::devNull;
  std::string input_;
  std::chrono::milliseconds timeout_{20000};
  std::optional<std::size_t> addressSpaceLimit_;
  bool stdoutNonBlocking_ = false;
  std::chrono::milliseconds stdoutReadPause_{0};
  std::optional<int> stdoutPipeSize_;
  std::vector<int> closedStreams_;
  bool unprivileged_ = false;
};

// A child that has been started and not yet finished. Dropped unfinished, it is
// killed with its group.
class RunningProcess {
 public:
  RunningProcess(RunningProcess&& other) noexcept;
  RunningProcess& operator=(RunningProcess&&) = delete;
  ~RunningProcess();

  int pid() const { return pid_; }
  // Waits until the child sleeps in a wait of its own (its state in /proc is S:
  // a read, a write or a poll that blocks); false when it does not within `limit`
  // or ends first.
  bool awaitSleeping(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Feeds its input, reads its output and error, and waits for its end or its
  // timeout, as Invocation::run does. Call it once.
  RunResult finish();

 private:
  friend class Invocation;
  struct Pipes;
  RunningProcess(int pid, std::chrono::steady_clock::time_point deadline, std::string input,
                 std::chrono::milliseconds stdoutReadPause, std::unique_ptr<Pipes> pipes);

  int pid_;
  std::chrono::steady_clock::time_point deadline_;
  std::string input_;
  std::chrono::milliseconds stdoutReadPause_;
  std::unique_ptr<Pipes> pipes_;  // null once finished
};

}  // namespace kalmirox::support

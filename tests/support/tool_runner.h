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
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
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

class Invocation {
 public:
  explicit Invocation(std::filesystem::path program);
  // An invocation of the built kalmirox.
  static Invocation tool();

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

  // Runs the program to its end or to the timeout. Throws std::runtime_error
  // when it cannot be started at all (no such program, no such directory).
  RunResult run() const;

 private:
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
  std::optional<std::filesystem::path> workingDirectory_;
  std::map<std::string, std::string> environment_ = minimalEnvironment();
  InputKind inputKind_ = InputKind::devNull;
  std::string input_;
  std::chrono::milliseconds timeout_{20000};
};

}  // namespace kalmirox::support

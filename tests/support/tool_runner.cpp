/*
 * Runs a program as a child process with chosen arguments, environment, input and limits, and
 * collects its output and the way it ended under a deadline. An Invocation gathers the settings;
 * start() prepares everything, forks, and learns of a failed start through a pipe that a
 * successful exec closes. The RunningProcess it returns owns the remaining pipe ends and the duty
 * to reap the child. finish() feeds and drains those pipes until they are closed, then waits for
 * the exit, and kills the child's process group when the deadline passes. A process dropped
 * without finish() is killed and reaped by its destructor.
 */
#include "support/tool_runner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>

#include "support/unprivileged.h"

namespace kalmirox::support {
namespace {

using Clock = std::chrono::steady_clock;

// The most that one read or write moves, and so also what a slow reader takes between two pauses.
constexpr std::size_t chunkSize = 65536;

// The reason comes from errno as it stands; start() sets errno by hand to report a failure that
// happened in the child.
[[noreturn]] void failWithErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + ::strerror(errno));
}

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The source is left at -1, so that just one of the two objects closes the descriptor.
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Pipe makePipe() {
  std::array<int, 2> ends{};
  // Close-on-exec keeps the original pipe ends out of the program that is run; it gets just the
  // copies placed on its standard streams.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) failWithErrno("pipe2");
  return {Fd(ends[0]), Fd(ends[1])};
}

// The two ends of a pipe have separate status flags, so making the parent's end non-blocking
// leaves the child's end as it was.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A regular file holding `bytes`, open for reading from its start and already
// unlinked, so nothing is left behind.
Fd inputFile(const std::string& bytes) {
  std::string name = (std::filesystem::temp_directory_path() / "kalmirox-stdin-XXXXXX").string();
  Fd writer(::mkostemp(name.data(), O_CLOEXEC));
  if (!writer.open()) failWithErrno("mkostemp");
  // A second open gives the reader its own file position, which stays at 0 while the writer moves
  // ahead. It must come before the unlink, while the name still exists.
  Fd reader(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  ::unlink(name.c_str());
  if (!reader.open()) failWithErrno("open " + name);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(writer.get(), bytes.data() + done, bytes.size() - done);
    // An interrupted write neither fails nor advances; the loop tries the same bytes again.
    if (n < 0 && errno != EINTR) failWithErrno("write " + name);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return reader;
}

// Keeps SIGPIPE from ending the test process while it writes to a child that
// has stopped reading: the signal is blocked in this thread, and one raised by
// our own writes is taken off the pending set before the mask is restored.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before is not ours, so the destructor must leave it pending.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
  }
  ~SigpipeBlocked() {
    if (!wasPending_) {
      const timespec zero{};
      // A zero timeout makes this a check without waiting: it takes a pending SIGPIPE off and
      // stops when there is none.
      while (sigtimedwait(&pipeOnly_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipeOnly_;
  sigset_t previous_;
  bool wasPending_ = false;
};

// Everything the child needs, made before fork so that the child only makes
// async-signal-safe calls.
struct ChildSetup {
  // These strings own the text that argv and envp point into, so they must outlive the exec and
  // stay unchanged once the pointers are taken.
  std::vector<std::string> argvStrings;
  std::vector<std::string> envStrings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string program;
  std::optional<std::string> directory;
  std::optional<rlim_t> addressSpaceLimit;
  bool stdoutNonBlocking = false;
  std::vector<int> closedStreams;
  bool unprivileged = false;
};

// Call this when the vector is complete: a later push_back could move the strings and leave the
// pointers dangling. The closing null is the end mark that exec requires.
void pointInto(std::vector<std::string>& strings, std::vector<char*>& pointers) {
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
}

// Moves `from` onto `target` (0, 1 or 2) in the child, clearing close-on-exec.
void placeFd(int from, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand; a copy made by dup2 starts without it.
  if (from == target) {
    ::fcntl(target, F_SETFD, 0);
  } else {
    ::dup2(from, target);
  }
}

[[noreturn]] void becomeChild(const ChildSetup& setup, int input, int output, int error,
                              int reportFd) {
  ::setpgid(0, 0);
  placeFd(input, STDIN_FILENO);
  placeFd(output, STDOUT_FILENO);
  placeFd(error, STDERR_FILENO);
  // Closed after the placing, or the streams would be filled again.
  for (int fd : setup.closedStreams) ::close(fd);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across an exec, and so does a blocked mask, so both are reset
  // here. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.stdoutNonBlocking) ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
  if (setup.addressSpaceLimit) {
    const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (setup.unprivileged) {
    // Opened before the privileges go, so that the program can still be run from a place the
    // unprivileged user cannot reach; fexecve then needs no path. The directory is entered
    // afterwards, under the reduced rights.
    const int program = ::open(setup.program.c_str(), O_RDONLY | O_CLOEXEC);
    if (program >= 0) errno = becomeUnprivileged();
    if (program >= 0 && errno == 0 &&
        (!setup.directory || ::chdir(setup.directory->c_str()) == 0)) {
      ::fexecve(program, setup.argv.data(), setup.envp.data());
    }
  } else if (!setup.directory || ::chdir(setup.directory->c_str()) == 0) {
    ::execve(setup.program.c_str(), setup.argv.data(), setup.envp.data());
  }
  // Reached only when a step before the exec or the exec itself failed. errno is saved at once, as
  // the write below may change it.
  const int failure = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(reportFd, &failure, sizeof failure);
  ::_exit(127);
}

// Reads what is there, or only one chunk of it; closes the pipe at its end or on
// an error.
void drain(Fd& fd, std::string& into, bool oneChunk = false) {
  std::array<char, chunkSize> buffer;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
      // What is left stays in the pipe, so a child that writes more than the pipe holds has to
      // wait for the reader.
      if (oneChunk) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty for now but still open: the caller polls again. This relies on the descriptor being
    // non-blocking.
    if (n < 0 && errno == EAGAIN) return;
    fd.reset();
    return;
  }
}

// Writes what the pipe takes; closes it when all is written or the child is gone.
void feed(Fd& fd, const std::string& bytes, std::size_t& written) {
  // The caller keeps `written` between calls, so feeding resumes where the pipe last filled up.
  // With no bytes left the loop is skipped and the pipe closed, which gives the child its end of
  // input.
  while (written < bytes.size()) {
    const std::size_t count = std::min(chunkSize, bytes.size() - written);
    const ssize_t n = ::write(fd.get(), bytes.data() + written, count);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    break;  // EPIPE: the child closed its end
  }
  fd.reset();
}

int millisecondsUntil(Clock::time_point deadline) {
  // Rounded up, because finish() takes 0 as the deadline having passed: 0.3 ms left gives 1, not
  // 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The negative id reaches the whole process group, so that processes the child started, which may
// hold the pipes open, go as well.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

void recordStatus(int status, RunResult& result) {
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Waits for a child that has closed its output, up to the deadline.
bool reapBefore(pid_t pid, Clock::time_point deadline, RunResult& result) {
  for (;;) {
    int status = 0;
    // Tried before the clock is checked, so a child that has already ended is reaped even when the
    // deadline is over. A result of 0 means it still runs.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      recordStatus(status, result);
      return true;
    }
    if (done < 0 && errno != EINTR) failWithErrno("waitpid");
    if (Clock::now() >= deadline) return false;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// Waits without a limit, so it belongs after a kill or after a child has reported a failed start.
void reap(pid_t pid, RunResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) failWithErrno("waitpid");
  }
  recordStatus(status, result);
}

}  // namespace

std::string RunResult::describe() const {
  // The timeout is asked first, since a child killed for it usually has a signal recorded too.
  std::string how = timedOut     ? "timed out and was killed"
                    : exitStatus ? "exited with status " + std::to_string(*exitStatus)
                    : signal     ? "ended by signal " + std::to_string(*signal)
                                 : "did not end";
  return how + "; " + std::to_string(out.size()) + " bytes on stdout; stderr: \"" + err + "\"";
}

std::map<std::string, std::string> minimalEnvironment() { return {{"PATH", "/usr/bin:/bin"}}; }

// The path is a macro that has to be defined when this source is compiled.
std::filesystem::path toolBinary() { return KALMIROX_BINARY; }

Invocation::Invocation(std::filesystem::path program) : program_(std::move(program)) {}

Invocation Invocation::tool() { return Invocation(toolBinary()); }

Invocation Invocation::toolInShell(std::string script) {
  Invocation shell("/bin/bash");
  // bash takes the argument after the script as $0, so the script can start the tool as "$0".
  shell.args({"-c", std::move(script), toolBinary().string()});
  return shell;
}

Invocation& Invocation::arg(std::string argument) {
  arguments_.push_back(std::move(argument));
  return *this;
}

Invocation& Invocation::args(const std::vector<std::string>& arguments) {
  arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
  return *this;
}

Invocation& Invocation::workingDirectory(std::filesystem::path directory) {
  workingDirectory_ = std::move(directory);
  return *this;
}

Invocation& Invocation::env(const std::string& name, std::string value) {
  environment_[name] = std::move(value);
  return *this;
}

Invocation& Invocation::unsetEnv(const std::string& name) {
  environment_.erase(name);
  return *this;
}

Invocation& Invocation::stdinDevNull() {
  inputKind_ = InputKind::devNull;
  input_.clear();
  return *this;
}

Invocation& Invocation::stdinPipe(std::string bytes) {
  inputKind_ = InputKind::pipe;
  input_ = std::move(bytes);
  return *this;
}

Invocation& Invocation::stdinFile(std::string bytes) {
  inputKind_ = InputKind::file;
  input_ = std::move(bytes);
  return *this;
}

Invocation& Invocation::timeout(std::chrono::milliseconds limit) {
  timeout_ = limit;
  return *this;
}

Invocation& Invocation::addressSpaceLimit(std::size_t bytes) {
  addressSpaceLimit_ = bytes;
  return *this;
}

Invocation& Invocation::stdoutNonBlocking() {
  stdoutNonBlocking_ = true;
  return *this;
}

Invocation& Invocation::stdoutReadPause(std::chrono::milliseconds pause) {
  stdoutReadPause_ = pause;
  return *this;
}

Invocation& Invocation::stdoutPipeSize(int bytes) {
  stdoutPipeSize_ = bytes;
  return *this;
}

Invocation& Invocation::closedStream(int fd) {
  closedStreams_.push_back(fd);
  return *this;
}

Invocation& Invocation::asUnprivilegedUser() {
  unprivileged_ = true;
  return *this;
}

RunResult Invocation::run() const { return start().finish(); }

// Held through a pointer that is null once the process is finished or moved from; the destructor
// and finish() both go by that.
struct RunningProcess::Pipes {
  Fd output;
  Fd error;
  Fd input;  // the writing end, while there is input left to feed
};

RunningProcess Invocation::start() const {
  ChildSetup setup;
  setup.program = program_.string();
  setup.argvStrings.push_back(program_.filename().string());
  setup.argvStrings.insert(setup.argvStrings.end(), arguments_.begin(), arguments_.end());
  for (const auto& [name, value] : environment_) setup.envStrings.push_back(name + "=" + value);
  // Both string vectors are complete by now, as pointInto needs.
  pointInto(setup.argvStrings, setup.argv);
  pointInto(setup.envStrings, setup.envp);
  if (workingDirectory_) setup.directory = workingDirectory_->string();
  if (addressSpaceLimit_) setup.addressSpaceLimit = static_cast<rlim_t>(*addressSpaceLimit_);
  setup.stdoutNonBlocking = stdoutNonBlocking_;
  setup.closedStreams = closedStreams_;
  setup.unprivileged = unprivileged_;

  Fd childInput;
  Fd inputWriter;
  switch (inputKind_) {
    case InputKind::devNull:
      childInput = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      if (!childInput.open()) failWithErrno("open /dev/null");
      break;
    case InputKind::pipe: {
      Pipe p = makePipe();
      childInput = std::move(p.read);
      inputWriter = std::move(p.write);
      break;
    }
    case InputKind::file:
      childInput = inputFile(input_);
      break;
  }
  Pipe output = makePipe();
  // Set before the fork, so the size holds from the child's first write.
  if (stdoutPipeSize_ && ::fcntl(output.write.get(), F_SETPIPE_SZ, *stdoutPipeSize_) < 0) {
    failWithErrno("F_SETPIPE_SZ");
  }
  Pipe error = makePipe();
  Pipe report = makePipe();

  // Taken before the fork, so the time limit includes starting the program.
  const Clock::time_point deadline = Clock::now() + timeout_;
  const pid_t pid = ::fork();
  if (pid < 0) failWithErrno("fork");
  if (pid == 0) {
    becomeChild(setup, childInput.get(), output.write.get(), error.write.get(), report.write.get());
  }
  ::setpgid(pid, pid);  // also in the child: whichever comes first avoids the race
  // The parent must drop its copies of the child's ends: while it held a writing end, the reads of
  // the report and of the output would find no end of file.
  childInput.reset();
  output.write.reset();
  error.write.reset();
  report.write.reset();

  int startFailure = 0;
  // Blocks until the child has either sent its errno or run the program, which closes the pipe and
  // makes the read return 0.
  if (::read(report.read.get(), &startFailure, sizeof startFailure) ==
      static_cast<ssize_t>(sizeof startFailure)) {
    RunResult ignored;
    // No RunningProcess exists yet to do this, and the child would stay behind as a zombie.
    reap(pid, ignored);
    errno = startFailure;
    failWithErrno("cannot run " + setup.program +
                  (setup.directory ? " in " + *setup.directory : std::string()));
  }
  setNonBlocking(output.read.get());
  setNonBlocking(error.read.get());
  if (inputWriter.open()) setNonBlocking(inputWriter.get());
  auto pipes = std::make_unique<RunningProcess::Pipes>(
      RunningProcess::Pipes{std::move(output.read), std::move(error.read), std::move(inputWriter)});
  return RunningProcess(pid, deadline, inputKind_ == InputKind::pipe ? input_ : std::string(),
                        stdoutReadPause_, std::move(pipes));
}

RunningProcess::RunningProcess(int pid, Clock::time_point deadline, std::string input,
                               std::chrono::milliseconds stdoutReadPause,
                               std::unique_ptr<Pipes> pipes)
    : pid_(pid),
      deadline_(deadline),
      input_(std::move(input)),
      stdoutReadPause_(stdoutReadPause),
      pipes_(std::move(pipes)) {}

// Moving pipes_ leaves null in the source, whose destructor then leaves the child alone.
RunningProcess::RunningProcess(RunningProcess&& other) noexcept
    : pid_(other.pid_),
      deadline_(other.deadline_),
      input_(std::move(other.input_)),
      stdoutReadPause_(other.stdoutReadPause_),
      pipes_(std::move(other.pipes_)) {}

RunningProcess::~RunningProcess() {
  if (pipes_ == nullptr) return;
  killGroup(pid_);
  RunResult ignored;
  reap(pid_, ignored);
}

bool RunningProcess::awaitSleeping(std::chrono::milliseconds limit) const {
  const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
  const Clock::time_point until = Clock::now() + limit;
  for (;;) {
    std::FILE* stat = std::fopen(statPath.c_str(), "r");
    if (stat == nullptr) return false;
    std::array<char, 512> line{};
    const bool read = std::fgets(line.data(), line.size(), stat) != nullptr;
    std::fclose(stat);
    if (!read) return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const char* close = std::strrchr(line.data(), ')');
    // The last parenthesis is searched for because a name may contain one itself: in "12 (a) b) S
    // 1" the state is two characters after the second.
    if (close == nullptr || close[1] == '\0') return false;
    const char state = close[2];
    if (state == 'S') return true;
    // The child has ended, so waiting longer could not find it asleep.
    if (state == 'Z' || state == 'X') return false;
    if (Clock::now() >= until) return false;
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

RunResult RunningProcess::finish() {
  if (pipes_ == nullptr) throw std::logic_error("RunningProcess::finish called twice");
  Pipes& p = *pipes_;
  const SigpipeBlocked sigpipeBlocked;
  RunResult result;
  std::size_t written = 0;
  // Feeds before the first poll; for an empty input this already closes the pipe.
  if (p.input.open()) feed(p.input, input_, written);
  const bool slowly = stdoutReadPause_.count() > 0;
  // The loop ends when all three are closed, so a process that inherited the output and outlives
  // the child keeps it going up to the deadline.
  while (p.output.open() || p.error.open() || p.input.open()) {
    const int wait = millisecondsUntil(deadline_);
    if (wait == 0) {
      result.timedOut = true;
      break;
    }
    // A closed Fd gives -1, an entry that poll skips and returns with revents 0.
    std::array<pollfd, 3> fds{
        {{p.output.get(), POLLIN, 0}, {p.error.get(), POLLIN, 0}, {p.input.get(), POLLOUT, 0}}};
    if (::poll(fds.data(), fds.size(), wait) < 0) {
      if (errno == EINTR) continue;
      failWithErrno("poll");
    }
    // A hang-up counts as well as data: drain then reads to the end and closes the pipe, without
    // which poll would keep returning at once.
    if (fds[0].revents != 0) {
      drain(p.output, result.out, slowly);
      if (slowly) {
        // nanosleep wants less than a second in its second part: 1500 ms become 1 s and
        // 500,000,000 ns.
        const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(stdoutReadPause_);
        const timespec time{static_cast<time_t>(pause.count() / 1'000'000'000),
                            static_cast<long>(pause.count() % 1'000'000'000)};
        ::nanosleep(&time, nullptr);
      }
    }
    if (fds[1].revents != 0) drain(p.error, result.err);
    if ((fds[2].revents & POLLOUT) != 0) {
      feed(p.input, input_, written);
    } else if (fds[2].revents != 0) {
      // An error without room to write means that the reader is gone, so the rest of the input is
      // dropped.
      p.input.reset();
    }
  }
  // Closed pipes do not prove that the child has ended, so its exit is awaited under the same
  // deadline.
  if (!result.timedOut && !reapBefore(pid_, deadline_, result)) result.timedOut = true;
  if (result.timedOut) {
    killGroup(pid_);
    reap(pid_, result);
    // What the child wrote before it was killed helps to see where it hung.
    if (p.output.open()) drain(p.output, result.out);
    if (p.error.open()) drain(p.error, result.err);
  }
  // Marks the process as finished, so the destructor sends no signal to an id that may by then
  // belong to another process.
  pipes_.reset();
  return result;
}

}  // namespace kalmirox::support

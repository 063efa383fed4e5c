// A stand-in child for the harness's own tests: it does what its arguments say,
// one command after the other, so that each thing the harness captures can be
// checked against a known program.
//
//   out TEXT     writes TEXT to standard output     err TEXT    ... to standard error
//   copy         copies standard input to standard output until its end
//   big N        writes N bytes to standard output and N to standard error, interleaved
//   env NAME     writes the variable's value, or <unset>, and a line feed
//   cwd          writes the current directory and a line feed
//   stdin-kind   writes fifo, file, chardev or other, and a line feed
//   stdout-mode  writes nonblocking or blocking (O_NONBLOCK of standard output), and a line feed
//   sleep MS     sleeps MS milliseconds
//   raise SIG    raises signal SIG
//   exit N       ends with status N (the status is 0 after the last command)
#include <array>
#include <cstddef>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) ::_exit(120);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void copyInput() {
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n <= 0) return;
    writeAll(STDOUT_FILENO, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

// Both pipes filled at once: a harness that reads one to its end first deadlocks.
void writeBig(long count) {
  const std::string outChunk(4096, 'o');
  const std::string errChunk(4096, 'e');
  for (long done = 0; done < count; done += 4096) {
    const auto n = static_cast<std::size_t>(count - done < 4096 ? count - done : 4096);
    writeAll(STDOUT_FILENO, std::string_view(outChunk).substr(0, n));
    writeAll(STDERR_FILENO, std::string_view(errChunk).substr(0, n));
  }
}

std::string inputKind() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return "other";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISREG(info.st_mode)) return "file";
  if (S_ISCHR(info.st_mode)) return "chardev";
  return "other";
}

std::string stdoutMode() {
  return (::fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0 ? "nonblocking" : "blocking";
}

void sleepMilliseconds(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view command = argv[i];
    // The operand of a command that takes one; empty when the arguments end.
    const auto operand = [&]() -> std::string { return ++i < argc ? argv[i] : ""; };
    if (command == "copy") {
      copyInput();
    } else if (command == "stdin-kind") {
      writeAll(STDOUT_FILENO, inputKind() + "\n");
    } else if (command == "stdout-mode") {
      writeAll(STDOUT_FILENO, stdoutMode() + "\n");
    } else if (command == "cwd") {
      std::array<char, 4096> path{};
      const char* cwd = ::getcwd(path.data(), path.size());
      writeAll(STDOUT_FILENO, std::string(cwd ? cwd : "?") + "\n");
    } else if (command == "out") {
      writeAll(STDOUT_FILENO, operand());
    } else if (command == "err") {
      writeAll(STDERR_FILENO, operand());
    } else if (command == "big") {
      writeBig(std::stol(operand()));
    } else if (command == "env") {
      const char* value = ::getenv(operand().c_str());
      writeAll(STDOUT_FILENO, std::string(value ? value : "<unset>") + "\n");
    } else if (command == "sleep") {
      sleepMilliseconds(std::stol(operand()));
    } else if (command == "raise") {
      ::raise(std::stoi(operand()));
    } else if (command == "exit") {
      return std::stoi(operand());
    } else {
      writeAll(STDERR_FILENO, "echo_child: unknown command " + std::string(command) + "\n");
      return 125;
    }
  }
  return 0;
}

#include "support/terminal_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "support/table_builder.h"

namespace kalmirox::support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> findTmux() {
  std::string path = "/usr/bin:/bin:/usr/local/bin";
  if (const char* own = std::getenv("PATH"); own != nullptr) path = std::string(own) + ":" + path;
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir) / "tmux";
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TerminalRun::TerminalRun(const fs::path& tmux, const TempDir& dir, int columns, int rows,
                         const Options& run)
    : tmux_(tmux), dir_(dir.path()), rows_(rows) {
  static int counter = 0;
  socket_ = "kalmirox-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  std::string toolLine = toolBinary().string() + " " + run.arguments;
  // The exit keeps a shell that would exec a lone command from doing so.
  if (run.throughShell) toolLine = "sh -c '" + toolLine + "; exit $?'";
  toolLine += " " + run.redirections;
  std::ofstream script(dir_ / "run.sh");
  // The tool runs as a job of its own, as an interactive shell starts it (set -m:
  // its own process group, in the terminal's foreground), so that it maps the
  // pause and printer-echo keys onto signals. The script's shell also catches the
  // signals, should any reach it (its children start with the defaults).
  // As a child of a plain script (insideAScript) it shares the script's group,
  // and the script keeps the default actions of every signal.
  if (run.ownJob)
    script << "set -m\n"
           << "trap : INT QUIT TSTP\n";
  script << "cd " << dir_.string() << " || exit 1\n"
         << "while [ ! -e go ]; do sleep 0.02; done\n"
         << "stty -g > stty.before; stty -a > stty-a.before\n"
         << run.before << "\n"
         << toolLine << "\n"
         << "status=$?\n"
         << "stty -g > stty.after; stty -a > stty-a.after\n"
         << run.after
         << "\n"
         // Last, as the sign that the run and everything after it are done.
         << "echo $status > status.part && mv status.part status\n"
         << "exec sleep 600\n";
  script.close();
  command({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
           std::to_string(rows), "sh " + (dir_ / "run.sh").string()});
  // Everything the pane's programs write, for the check of the modes given back.
  command({"pipe-pane", "-t", "t", "-o", "cat >> " + (dir_ / "output.bin").string()});
  std::string socketPath = command({"display-message", "-p", "#{socket_path}"}).out;
  socketPath_ = socketPath.substr(0, socketPath.find('\n'));
  std::ofstream(dir_ / "go").close();
}

TerminalRun::~TerminalRun() {
  command({"kill-server"});
  if (!socketPath_.empty()) fs::remove(socketPath_);
}

std::vector<std::string> TerminalRun::screen() const {
  std::vector<std::string> lines;
  std::stringstream text(command({"capture-pane", "-p", "-t", "t"}).out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  lines.resize(static_cast<std::size_t>(rows_));
  return lines;
}

std::string TerminalRun::screenText() const {
  std::string all;
  for (const std::string& line : screen()) all += line + "\n";
  return all;
}

bool TerminalRun::shows(const std::string& text) const {
  return screenText().find(text) != std::string::npos;
}

bool TerminalRun::waitFor(const std::string& text, std::chrono::milliseconds limit) const {
  return waitUntil([&] { return shows(text); }, limit);
}

void TerminalRun::press(const std::string& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "t"};
  std::stringstream names(keys);
  for (std::string name; names >> name;) arguments.push_back(name);
  command(arguments);
}

void TerminalRun::type(const std::string& text) const {
  command({"send-keys", "-t", "t", "-l", text});
}

std::optional<int> TerminalRun::status() const {
  if (!fs::exists(dir_ / "status")) return std::nullopt;
  return std::stoi(file("status"));
}

std::optional<int> TerminalRun::awaitStatus() const {
  waitUntil([&] { return status().has_value(); });
  return status();
}

void TerminalRun::resize(int columns, int rows) {
  command({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  rows_ = rows;
}

namespace {
// Two numbers tmux shows for a format of two, each plus `plus`.
std::pair<int, int> twoNumbers(const std::string& shown, int plus) {
  std::stringstream numbers(shown);
  std::pair<int, int> pair{-1, -1};
  numbers >> pair.first >> pair.second;
  return {pair.first + plus, pair.second + plus};
}
}  // namespace

std::pair<int, int> TerminalRun::cursor() const {
  return twoNumbers(command({"display-message", "-p", "-t", "t", "#{cursor_y} #{cursor_x}"}).out,
                    1);
}

std::pair<int, int> TerminalRun::scrollRegion() const {
  return twoNumbers(
      command({"display-message", "-p", "-t", "t", "#{scroll_region_upper} #{scroll_region_lower}"})
          .out,
      1);
}

std::string TerminalRun::modes() const {
  return command({"display-message", "-p", "-t", "t",
                  "#{scroll_region_upper} #{scroll_region_lower} #{wrap_flag} #{cursor_flag}"})
      .out;
}

std::string TerminalRun::file(const std::string& name) const { return readBytes(dir_ / name); }

pid_t TerminalRun::toolProcess() const {
  std::string shell = command({"display-message", "-p", "-t", "t", "#{pane_pid}"}).out;
  std::string children = readBytes("/proc/" + std::to_string(std::stoi(shell)) + "/task/" +
                                   std::to_string(std::stoi(shell)) + "/children");
  return children.empty() ? 0 : std::stoi(children);
}

bool TerminalRun::awaitToolAsleep(std::chrono::milliseconds limit) const {
  // The kernel keeps the first 15 bytes of a program's name.
  const std::string name = "(" + toolBinary().filename().string().substr(0, 15) + ") ";
  return waitUntil(
      [&] {
        const pid_t tool = toolProcess();
        if (tool == 0) return false;
        // "pid (name) S ...": the state follows the name. Until the shell's child has
        // become the tool, it bears the shell's name.
        std::ifstream file("/proc/" + std::to_string(tool) + "/stat");  // gone: not found
        std::string stat;
        std::getline(file, stat);
        const std::size_t at = stat.find(name);
        return at != std::string::npos && stat.compare(at + name.size(), 1, "S") == 0;
      },
      limit);
}

RunResult TerminalRun::command(std::vector<std::string> arguments) const {
  std::vector<std::string> all = {"-L", socket_, "-u", "-f", "/dev/null"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return Invocation(tmux_).args(all).run();
}

}  // namespace kalmirox::support

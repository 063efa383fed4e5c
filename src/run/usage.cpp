/*
 * Answers a command line that holds nothing but --help or --version with a constant text. The
 * caller first lets informationAsked choose and passes the result on to writeInformation only when
 * it is not none, since any value but version prints the usage there.
 */
#include "run/usage.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "run/run_end.h"

namespace kalmirox::run {
namespace {

// The exit statuses stand here as digits, not taken from the constants of run/run_end.h: a changed
// value there, such as exitNotListed = 65, must be changed in this text too.
constexpr std::string_view usage =
    "Usage: kalmirox [TABLE ...]\n"
    "       kalmirox --help | --version\n"
    "List a dBASE III table: its structure (file name, record count, date of the\n"
    "last update, one line per field), then every record not marked as deleted,\n"
    "one line per field value; a memo text takes as many lines as it has.\n"
    "\n"
    "TABLE (several arguments are joined by blanks) is cut at the first \".\" of\n"
    "its file name and given the extension .DBF; a table with memo texts reads\n"
    "them from the .DBT file beside it. Each part of the path is looked up as a\n"
    "DOS name first, then as written (Documents, .local, places_2024), in any\n"
    "case. Without TABLE the name is asked for and read as one line. The files\n"
    "are never written to; a missing one is created empty and said on standard\n"
    "error, unless DOS could not hold its name. Names are UTF-8 here and code\n"
    "page 437 inside; a to z and the umlauts match in either case. Failures are\n"
    "reported in German, in code page 437 when the output is redirected. At a\n"
    "terminal with TERM unset, empty or dumb the output is the stream, in UTF-8.\n"
    "\n"
    "Keys while the table is listed at a terminal:\n"
    "  Ctrl+C   break off the run: the key prompt, then status 130\n"
    "  Ctrl+S   pause until the next key\n"
    "  Ctrl+P   echo the output to the printer /dev/lp0, or stop echoing\n"
    "Ctrl+S and Ctrl+P are taken only when kalmirox runs at the terminal as a job\n"
    "of its own, not inside a script or a pipeline.\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after a failure report, 65 when the\n"
    "table was not listed (no dBASE III file, or fewer records than its header\n"
    "counts), 130 after a break, 74 when standard output lost bytes, 255 when the\n"
    "run could not start.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "See kalmirox(1).\n";

// KALMIROX_VERSION must be a macro that gives a string literal, because it is joined to its
// neighbours at compile time.
constexpr std::string_view version = "kalmirox " KALMIROX_VERSION "\n";

}  // namespace

Information informationAsked(int argc, char** argv) {
  // argc counts the program name, so 2 means one argument; "--help x" has 3 and gives none.
  if (argc != 2) return Information::none;
  std::string_view argument = argv[1];
  if (argument == "--help") return Information::usage;
  if (argument == "--version") return Information::version;
  return Information::none;
}

int writeInformation(Information asked) {
  std::string_view text = asked == Information::version ? version : usage;
  // A closed pipe fails the write with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Cleared so that a value left by an earlier call is not taken for the reason of this write.
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush stands first so that it runs even after a short fwrite; a full disk may show only
  // here, when the buffered text really goes out.
  written = std::fflush(stdout) == 0 && written;
  if (written || errno == EPIPE) return exitNormal;
  // A failure that set no errno is named as an I/O error, not as error 0.
  int reason = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "kalmirox: standard output: %s\n", std::strerror(reason));
  return exitOutputLost;
}

}  // namespace kalmirox::run

// The fault shim (fault_shim.c) on a run: the program is started with the shim
// loaded (LD_PRELOAD), and the chosen calls of one C library function fail with
// the chosen errno while every other call is served as usual.
//
//   Fault fault{.function = "pread", .call = 2, .error = "EIO", .path = "CUST.DBT"};
//   RunResult r = withFault(Invocation::tool().arg("cust"), fault).run();
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/tool_runner.h"

namespace kalmirox::support {

struct Fault {
  // opendir, readdir, pread, read, write, open, fstat or lstat.
  std::string function = {};
  int call = 1;            // the first call that fails, counted from 1
  int count = 1;           // how many fail from there on; 0: every one
  std::string error = {};  // an errno name ("EIO") or number
  // When not empty, only calls on a path that holds it count (open, lstat, opendir),
  // or on a descriptor or directory stream opened from such a path.
  std::string path = {};
  // When set, only calls on this descriptor count (read, pread, write, fstat).
  std::optional<int> fd = std::nullopt;
};

// The built shim library.
std::filesystem::path faultShimLibrary();

// The invocation with the shim loaded and `fault` set in its environment.
Invocation withFault(Invocation invocation, const Fault& fault);

// A bash script that runs the built kalmirox as "$0" (Invocation::toolInShell), with
// the shim loaded into the programs the script starts and not into the shell itself:
// the shell's own calls (the redirections it opens) neither fail nor count.
Invocation toolInShellWithFault(const std::string& script, const Fault& fault);

}  // namespace kalmirox::support

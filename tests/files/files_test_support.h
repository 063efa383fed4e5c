// What the files tests share beside the failure check (support/run_failure.h): a
// scratch directory that is the process's current directory while a test runs,
// and a name component as a test's message shows it.
#pragma once

#include <filesystem>
#include <ostream>

#include "files/dos_name.h"
#include "support/run_failure.h"
#include "support/temp_dir.h"

namespace kalmirox::files {

inline void PrintTo(const NameComponent& component, std::ostream* out) {
  *out << "{" << (component.dosForm ? "\"" + *component.dosForm + "\"" : "no 8+3 form") << ", \""
       << component.written << "\"}";
}

}  // namespace kalmirox::files

namespace kalmirox::files::testing {

// A fresh directory with a DOS-shaped name (8 characters), made the current
// directory for the test's length and removed afterwards.
class ScratchDirectory : public support::TempDir {
 public:
  ScratchDirectory() { std::filesystem::current_path(path()); }
  ~ScratchDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
};

}  // namespace kalmirox::files::testing

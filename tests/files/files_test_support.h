// What the files tests share: checking the failure a call ends the run with, and a
// scratch directory that is the process's current directory while a test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

#include "run/run.h"

namespace kalmirox::files::testing {

#define EXPECT_FAILURE(expression, expected)                                                  \
  do {                                                                                        \
    try {                                                                                     \
      (void)(expression);                                                                     \
      ADD_FAILURE() << "no failure from " #expression;                                        \
    } catch (const ::kalmirox::run::RunFailure& failure) {                                    \
      EXPECT_EQ(static_cast<int>(failure.code()), static_cast<int>(expected)) << #expression; \
    }                                                                                         \
  } while (0)

// A fresh directory with a DOS-shaped name (8 characters), made the current
// directory for the test's length and removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kxXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline void writeHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string hostFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kalmirox::files::testing

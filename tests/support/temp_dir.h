// A fresh directory for one test, removed with everything in it when the
// TempDir goes out of scope. Its name is DOS-shaped (8 characters, no dot), so a
// test may also hand the tool an absolute name that runs through it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kalmirox::support {

class TempDir {
 public:
  // Creates the directory under the system's temporary directory, or under
  // `parent`. Throws std::runtime_error when it cannot be made.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name.
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  // Writes a file of exactly these bytes; returns its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;
  // The bytes of a file in the directory. Throws when it cannot be read.
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kalmirox::support

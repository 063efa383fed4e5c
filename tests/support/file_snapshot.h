// What files held at one moment, to check afterwards that a run left them alone:
// the tool never writes to a table or memo file that exists.
//
//   FileSnapshot before(dir.file("CUST.DBF"));
//   ... run the tool ...
//   EXPECT_EQ(before.changeSince(), "");
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalmirox::support {

class FileSnapshot {
 public:
  // Takes the snapshot now; a missing file is recorded as missing.
  explicit FileSnapshot(std::filesystem::path path);

  // Empty when the file is now as it was; otherwise what changed, e.g.
  // "created", "removed" or "size 130 -> 129, first difference at offset 4".
  std::string changeSince() const;

  // The bytes as they were; empty for a missing file.
  const std::string& bytes() const;

 private:
  std::filesystem::path path_;
  std::optional<std::string> bytes_;
};

// Every regular file in a directory and its subdirectories, by its path relative
// to the directory ("CUST.DBF", "data/CUST.DBT").
class DirectorySnapshot {
 public:
  explicit DirectorySnapshot(std::filesystem::path directory);

  // One line per file that was created, removed or changed since, in path
  // order, e.g. "data/CUST.DBT: created"; empty when nothing changed.
  std::vector<std::string> changesSince() const;

 private:
  std::filesystem::path directory_;
  std::map<std::string, std::string> files_;
};

// What a run says on standard error when it created `created` (paths relative to
// `directory`, in the order it created them): one "created empty file" note each,
// with the file's host path.
std::string createdFileNotes(const std::filesystem::path& directory,
                             const std::vector<std::string>& created);
// The changes a DirectorySnapshot sees in a tree where only `created` (in path
// order) was made: "<path>: created" each.
std::vector<std::string> creations(const std::vector<std::string>& created);

}  // namespace kalmirox::support

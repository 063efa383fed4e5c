/*
 * Keeps the bytes of files as they were at one moment and compares them with what is on disk
 * later. Both snapshot classes read when constructed and read afresh at each query; describeChange
 * words the difference for both, an absent optional standing for a missing file. The last two
 * helpers build the texts to expect when a run creates files.
 */
#include "support/file_snapshot.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "support/table_builder.h"

namespace kalmirox::support {
namespace {

std::optional<std::string> currentBytes(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload answers false for a missing path instead of throwing; a directory or a
  // FIFO counts as missing too.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return readBytes(path);
}

// What turned `before` into `after`; empty when they are the same.
std::string describeChange(const std::optional<std::string>& before,
                           const std::optional<std::string>& after) {
  if (!before && !after) return {};
  if (!before) return "created";
  if (!after) return "removed";
  if (*before == *after) return {};
  // With both ends given, the search stops at the shorter content: when 130 bytes lose only their
  // last one, the offset reported is 129.
  const auto mismatch = std::mismatch(before->begin(), before->end(), after->begin(), after->end());
  return "size " + std::to_string(before->size()) + " -> " + std::to_string(after->size()) +
         ", first difference at offset " + std::to_string(mismatch.first - before->begin());
}

// Every regular file in the tree below `directory`, by its path relative to it.
std::map<std::string, std::string> filesIn(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(directory).generic_string()] = readBytes(entry.path());
    }
  }
  return files;
}

}  // namespace

// path_ is declared before bytes_ and so is set first; the read uses the member because the
// parameter has been moved from.
FileSnapshot::FileSnapshot(std::filesystem::path path)
    : path_(std::move(path)), bytes_(currentBytes(path_)) {}

std::string FileSnapshot::changeSince() const {
  return describeChange(bytes_, currentBytes(path_));
}

const std::string& FileSnapshot::bytes() const {
  // Static, so that the reference returned for a missing file stays valid after the call.
  static const std::string none;
  return bytes_ ? *bytes_ : none;
}

DirectorySnapshot::DirectorySnapshot(std::filesystem::path directory)
    : directory_(std::move(directory)), files_(filesIn(directory_)) {}

std::vector<std::string> DirectorySnapshot::changesSince() const {
  const std::map<std::string, std::string> now = filesIn(directory_);
  // The union of old and new names: a file in both is compared once, and the set's order becomes
  // the order of the lines.
  std::set<std::string> names;
  for (const auto& [name, bytes] : files_) names.insert(name);
  for (const auto& [name, bytes] : now) names.insert(name);

  std::vector<std::string> changes;
  for (const std::string& name : names) {
    const auto lookUp = [&name](const std::map<std::string, std::string>& files) {
      const auto found = files.find(name);
      return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const std::string change = describeChange(lookUp(files_), lookUp(now));
    if (!change.empty()) changes.push_back(name + ": " + change);
  }
  return changes;
}

std::string createdFileNotes(const std::filesystem::path& directory,
                             const std::vector<std::string>& created) {
  // Resolves symbolic links and throws when the directory does not exist.
  const std::string host = std::filesystem::canonical(directory).string();
  std::string notes;
  for (const std::string& file : created)
    notes += "kalmirox: created empty file " + host + "/" + file + "\n";
  return notes;
}

// Keeps the order given, so a comparison with changesSince holds only for names in sorted order.
std::vector<std::string> creations(const std::vector<std::string>& created) {
  std::vector<std::string> changes;
  for (const std::string& file : created) changes.push_back(file + ": created");
  return changes;
}

}  // namespace kalmirox::support

/*
 * Makes a uniquely named directory, reads and writes files in it through the byte helpers, and
 * removes the tree on destruction.
 */
#include "support/temp_dir.h"

#include <stdexcept>
#include <stdlib.h>
#include <system_error>

#include "support/table_builder.h"

namespace kalmirox::support {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "kxXXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory from " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path target = file(name);
  writeBytes(target, bytes);
  return target;
}

std::string TempDir::read(std::string_view name) const { return readBytes(file(name)); }

}  // namespace kalmirox::support

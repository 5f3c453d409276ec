// The temporary working directory of a test.
#include "test_support/temp_directory.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace test_support {

// Moves the whole process into a new directory, so tests using this in one process must not
// overlap.
TempWorkingDirectory::TempWorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "parleybox-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempWorkingDirectory::~TempWorkingDirectory() {
  std::error_code ignored;
  // Leaves the directory before deleting it; the error code overloads keep the destructor from
  // throwing on failure.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace kovalt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Removes the folder with everything in it, also what tests made read-only; a link goes as itself, never
// what it leads to. Errors are ignored.
void remove_tree(const std::filesystem::path& folder);

// Writes bytes to a file, making its parent folders.
void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

// Waits up to five seconds until the file can be read; false when it could not. On Windows the program that
// moved it into place may still hold it for a moment with a right that keeps readers out.
bool wait_for_file(const std::filesystem::path& file);

}  // namespace kovalt::test

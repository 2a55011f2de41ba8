/*
 * Walks the folder recursively and keys each entry by its generic path relative to the folder. Two
 * snapshots are equal only when every path, kind and file content matches.
 */
#include "support/tree_snapshot.h"

#include "support/temp_dir.h"

namespace kovalt::test {

std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = std::filesystem::recursive_directory_iterator(folder); it != decltype(it)(); ++it) {
    const auto relative = it->path().lexically_relative(folder).generic_string();
    if (it->is_symlink()) {
      entries[relative] = "<link>";
      // Keeps the walk from entering a folder that a link leads to.
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      entries[relative] = "<folder>";
    } else {
      entries[relative] = read_file(it->path());
    }
  }
  return entries;
}

}  // namespace kovalt::test

#include "support/temp_dir.h"

namespace kovalt::test {

void remove_tree(const std::filesystem::path& folder) {
  std::error_code ignored;
  // Tests make folders read-only to provoke failures; give the rights back so that all can go.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace kovalt::test

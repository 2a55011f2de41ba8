#include "platform/directory_listing.h"
#include "platform/file_entries.h"
#include "platform/utf8_path.h"

namespace kovalt::platform {

Result<void> remove_tree(const std::filesystem::path& path) {
  // A link is never listed: what it leads to is not below the path.
  if (!is_link(path))
    if (const auto entries = list_directory(path))
      for (const auto& entry : *entries)
        if (auto removed = remove_tree(path / path_from_utf8(entry.name)); !removed) return removed;
  return remove_entry(path);
}

}  // namespace kovalt::platform

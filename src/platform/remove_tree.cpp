#include "platform/file_entries.h"
#include "platform/file_identity.h"
#include "platform/folder_handle.h"
#include "platform/utf8_path.h"

namespace kovalt::platform {

namespace {

// Empties the open folder: each entry is removed relative to it, and a folder below is opened relative to
// it, only when it is still the real folder that was listed.
Result<void> clear_folder(const FolderHandle& folder) {
  const auto entries = folder.entries();
  if (!entries) return Failure{entries.error()};
  for (const auto& entry : *entries) {
    if (entry.is_folder)
      if (const auto below = folder.open_folder(entry))
        if (auto cleared = clear_folder(*below); !cleared) return cleared;
    if (auto removed = folder.remove(entry); !removed) return removed;
  }
  return {};
}

}  // namespace

Result<void> remove_tree(const std::filesystem::path& path) {
  const auto target = path.has_filename() ? path : path.parent_path();
  const auto parent = FolderHandle::open(target.has_parent_path() ? target.parent_path() : ".");
  if (!parent) {
    if (!file_identity(target)) return {};  // nothing there
    return Failure{parent.error()};
  }
  const std::string name = utf8_of(target.filename());
  // A link is no folder here: it goes as itself, and what it leads to stays.
  if (const auto folder = parent->open_folder(name)) {
    if (auto cleared = clear_folder(*folder); !cleared) return cleared;
    return parent->remove({name, true});
  }
  return parent->remove({name, false});
}

}  // namespace kovalt::platform

#include "platform/file_entries.h"
#include "platform/file_identity.h"
#include "platform/folder_handle.h"
#include "platform/tree_walk.h"
#include "platform/utf8_path.h"

namespace kovalt::platform {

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
    // Each entry is removed relative to the open folder that holds it, each folder once it is empty.
    const TreeVisitor removal{
        .on_entry = [](const FolderHandle& holder, const DirectoryEntry& entry,
                       std::string_view) { return holder.remove(entry); },
        .after_folder = [](const FolderHandle& holder, const DirectoryEntry& entry,
                           std::string_view) { return holder.remove(entry); },
    };
    if (const auto failed = walk_tree(*folder, removal)) return Failure{failed->reason};
    return parent->remove({name, true});
  }
  return parent->remove({name, false});
}

}  // namespace kovalt::platform

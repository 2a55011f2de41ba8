// A depth-first walk of everything below an open folder, through the handles of its folders (never a full
// path, never a link). It keeps its place in a list of its own rather than on the thread's stack, and holds
// only a few folders open at once, however deep the tree: a planted chain of many thousands of folders neither
// overflows the stack nor runs out of handles.
#pragma once

#include "platform/folder_handle.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovalt::platform {

// Where and why a walk ended early: a folder that could not be listed, entered or gone back to, or an entry
// that the visitor refused. The path is given as the visitor is given paths.
struct WalkFailure {
  std::string path;
  std::string reason;
};

struct TreeVisitor {
  // Each entry that is no real folder (a file, a link, anything else), with the open folder that holds it
  // and its path below the top. A failure ends the walk.
  std::function<Result<void>(const FolderHandle& holder, const DirectoryEntry& entry, std::string_view path)> on_entry;
  // Each real folder once everything below it was visited, with the open folder that holds it (not given:
  // nothing to do). A failure ends the walk.
  std::function<Result<void>(const FolderHandle& holder, const DirectoryEntry& folder, std::string_view path)>
      after_folder;
};

// Visits the tree below `top` in listing order, each folder's content before the folder itself. `path` is
// the top's own path as the visitor is to see it in front of every entry's (empty: entries' paths start at
// their names). A folder that is gone by the time it is entered is passed over; one that is no longer the
// listed folder (a link put in its place) ends the walk.
std::optional<WalkFailure> walk_tree(const FolderHandle& top, const TreeVisitor& visitor, std::string_view path = {});

}  // namespace kovalt::platform

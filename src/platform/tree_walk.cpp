#include "platform/tree_walk.h"

#include "platform/file_metadata.h"

#include <cerrno>
#include <vector>

namespace kovalt::platform {

namespace {

// Folders held open at once below the top; a level whose handle was let go is opened again from the level
// below it when the walk comes back up.
constexpr std::size_t kHeldLevels = 32;
// Entering a folder that another account keeps swapping for something else is given up after this many tries.
constexpr int kEnterAttempts = 3;

// One folder on the way down from the top.
struct Level {
  std::optional<FolderHandle> handle;  // empty while let go; the top's own is the caller's
  FileIdentity identity;
  DirectoryEntry entry;  // as its holder listed it (nothing for the top)
  std::vector<DirectoryEntry> entries;
  std::size_t next = 0;         // the entry to visit next
  std::size_t path_length = 0;  // of its own path
};

class TreeWalk {
 public:
  TreeWalk(const FolderHandle& top, const TreeVisitor& visitor, std::string_view path)
      : top_(top), visitor_(visitor), path_(path) {}

  std::optional<WalkFailure> run() {
    const auto listed = top_.entries();
    if (!listed) return failure(listed.error());
    const auto meta = top_.metadata();
    levels_.push_back({std::nullopt, meta ? meta->identity : FileIdentity{}, {}, *listed, 0, path_.size()});
    while (!levels_.empty()) {
      auto& level = levels_.back();
      if (level.next == level.entries.size()) {
        if (auto failed = leave_level()) return failed;
        continue;
      }
      const DirectoryEntry entry = level.entries[level.next++];
      path_.resize(level.path_length);
      if (!path_.empty()) path_ += '/';
      path_ += entry.name;
      if (auto failed = entry.is_folder ? enter(entry) : visit(entry)) return failed;
    }
    return std::nullopt;
  }

 private:
  const FolderHandle& handle_of(const Level& level) const { return level.handle ? *level.handle : top_; }

  WalkFailure failure(std::string reason) const { return {path_, std::move(reason)}; }

  std::optional<WalkFailure> visit(const DirectoryEntry& entry) {
    if (!visitor_.on_entry) return std::nullopt;
    if (auto done = visitor_.on_entry(handle_of(levels_.back()), entry, path_); !done) return failure(done.error());
    return std::nullopt;
  }

  std::optional<WalkFailure> enter(const DirectoryEntry& entry) {
    const auto& holder = handle_of(levels_.back());
    auto below = holder.open_folder(entry);
    // Another account may be swapping the folder for something else meanwhile: what stands there once the
    // folder cannot be entered is taken as it is.
    for (int attempt = 1; !below && attempt < kEnterAttempts; ++attempt) {
      if (!holder.identity(entry.name)) return std::nullopt;  // gone: nothing below it is left
      const auto now = holder.metadata(entry.name);
      if (!now || !now->is_directory) return visit({entry.name, false, 0});  // a link or a file now
      below = holder.open_folder(entry);
    }
    if (!below) return failure(below.error());
    auto listed = below->entries();
    if (!listed) return failure(listed.error());
    const auto meta = below->metadata();
    if (!meta) return failure("the folder cannot be examined");
    levels_.push_back({std::move(*below), meta->identity, entry, std::move(*listed), 0, path_.size()});
    // Only the deepest levels stay open; the one let go is found again through its child on the way back.
    if (levels_.size() > kHeldLevels + 1) levels_[levels_.size() - kHeldLevels - 1].handle.reset();
    return std::nullopt;
  }

  // The current folder is done: the walk goes back to its holder, which is told about it.
  std::optional<WalkFailure> leave_level() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (levels_.empty()) return std::nullopt;
    path_.resize(done.path_length);
    auto& holder = levels_.back();
    if (!holder.handle && levels_.size() > 1) {
      auto parent = done.handle->open_parent(holder.identity);
      if (!parent) return WalkFailure{path_.substr(0, holder.path_length), parent.error()};
      holder.handle = std::move(*parent);
    }
    if (!visitor_.after_folder) return std::nullopt;
    if (auto finished = visitor_.after_folder(handle_of(holder), done.entry, path_); !finished)
      return failure(finished.error());
    return std::nullopt;
  }

  const FolderHandle& top_;
  const TreeVisitor& visitor_;
  std::string path_;
  std::vector<Level> levels_;
};

}  // namespace

std::optional<WalkFailure> walk_tree(const FolderHandle& top, const TreeVisitor& visitor, std::string_view path) {
  return TreeWalk(top, visitor, path).run();
}

}  // namespace kovalt::platform

#include "sync/cleanup.h"

#include "platform/file_metadata.h"
#include "platform/tree_walk.h"
#include "sync/partial_file.h"
#include "sync/result_text.h"
#include "sync/sync_messages.h"
#include "sync/text_index.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace kovalt {

namespace {

class StrayRemoval {
 public:
  explicit StrayRemoval(const BuildCheck& check) : check_(check) {
    wanted_.reserve(check.files.size());
    for (std::uint32_t i = 0; i < check.files.size(); ++i)
      if (!is_listed(check.files[i].path)) wanted_.add(i, check.files[i].path);
  }

  // Removes the strays below the open mod folder `dir`.
  std::optional<ErrorText> clean(const platform::FolderHandle& mod_folder, std::string_view dir) {
    std::optional<ErrorText> refused;
    const platform::TreeVisitor visitor{
        .on_entry = [&](const platform::FolderHandle& holder, const platform::DirectoryEntry& entry,
                        std::string_view relative) -> platform::Result<void> {
          if (is_partial_name(entry.name) || is_wanted(holder, entry.name, relative)) return {};
          refused = check_.build.may_write();
          if (!refused) {
            const auto removed = holder.remove(entry);
            if (removed) return {};
            refused = check_.build.failure_at(sync_messages::stray_not_removed, relative, removed.error());
          }
          return platform::Failure{refused->text};
        },
        .after_folder = nullptr,  // folders stay, even emptied ones
    };
    const auto failed = platform::walk_tree(mod_folder, visitor, dir);
    if (refused || !failed) return refused;
    return check_.build.failure_at(sync_messages::folder_not_walked, failed->path, failed->reason);
  }

 private:
  bool is_wanted(const platform::FolderHandle& folder, std::string_view name, std::string_view relative) {
    if (is_listed(relative)) return true;
    // A file on disk spelt otherwise may still be one of them: on Windows other letter case and an 8.3 short
    // name of a folder reach the same file. What the file system resolves decides; looked up once, when needed.
    if (!wanted_files_) {
      wanted_files_.emplace();
      platform::OpenFolder build(&*check_.build.handle);
      for (const auto& file : check_.files)
        if (const auto meta = build.file_metadata(file.path)) wanted_files_->insert(meta->identity);
    }
    const auto identity = folder.identity(name);
    return identity && wanted_files_->contains(*identity);
  }

  bool is_listed(std::string_view relative) const {
    return wanted_.find(relative, [&](std::uint32_t i) { return std::string_view(check_.files[i].path); }).has_value();
  }

  const BuildCheck& check_;
  TextIndex<> wanted_;  // file numbers by their paths below the build folder, as the manifest spells them
  std::optional<std::set<platform::FileIdentity>> wanted_files_;
};

}  // namespace

std::optional<ErrorText> remove_stray_files(const BuildCheck& check) {
  if (!check.build.handle) return std::nullopt;  // no build folder: nothing in it
  const auto& build = *check.build.handle;
  std::vector<bool> owns_files(check.mods.size(), false);
  for (const auto& file : check.files) owns_files[file.mod_index] = true;
  StrayRemoval removal(check);
  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    if (!owns_files[m]) continue;
    const std::string& dir = check.mods[m].dir;
    // A mod folder that is a link leads outside the build folder, where nothing is the check's to delete; a
    // missing one holds nothing.
    const auto mod_folder = build.open_folder(dir);
    if (!mod_folder) {
      const auto meta = build.metadata(dir);
      if (!meta || !meta->is_directory) continue;
      return check.build.failure_at(sync_messages::folder_not_walked, dir, mod_folder.error());
    }
    if (auto refused = removal.clean(*mod_folder, dir)) return refused;
  }
  return std::nullopt;
}

CommandResult finish_check(BuildCheck& check, const std::vector<std::string>& missing) {
  if (auto refused = remove_stray_files(check)) return *refused;
  auto& progress = check.progress;
  progress.speed = 0;
  progress.text.clear();
  emit_sync_progress(progress, true);
  return nlohmann::json{{"missing", missing},
                        {"mods", mod_statuses_to_json(progress.mods)},
                        {"ok", missing.empty()},
                        {"text", sync_result_text(missing, check.mods.size())}};
}

}  // namespace kovalt

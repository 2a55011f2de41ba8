#include "sync/cleanup.h"

#include "platform/file_identity.h"
#include "platform/folder_handle.h"
#include "sync/partial_file.h"
#include "sync/result_text.h"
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

  // Removes the strays below the open folder, whose path below the build folder is `relative`.
  void clean(const platform::FolderHandle& folder, std::string& relative) {
    const auto entries = folder.entries();
    if (!entries) return;  // an unreadable folder is skipped
    const auto length = relative.size();
    for (const auto& entry : *entries) {
      relative.resize(length);
      (relative += '/') += entry.name;
      if (entry.is_folder) {
        if (const auto below = folder.open_folder(entry)) clean(*below, relative);
      } else if (!is_partial_name(entry.name) && !is_wanted(folder, entry.name, relative)) {
        static_cast<void>(folder.remove(entry));  // a failure is no error
      }
    }
    relative.resize(length);
  }

 private:
  bool is_wanted(const platform::FolderHandle& folder, std::string_view name, const std::string& relative) {
    if (is_listed(relative)) return true;
    // A file on disk spelt otherwise may still be one of them: on Windows other letter case and an 8.3 short
    // name of a folder reach the same file. What the file system resolves decides; looked up once, when needed.
    if (!wanted_files_) {
      wanted_files_.emplace();
      for (const auto& file : check_.files)
        if (const auto identity = platform::file_identity(target_path(check_, file))) wanted_files_->insert(*identity);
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

void remove_stray_files(const BuildCheck& check) {
  const auto build = platform::FolderHandle::open(check.build_dir);
  if (!build) return;
  std::vector<bool> owns_files(check.mods.size(), false);
  for (const auto& file : check.files) owns_files[file.mod_index] = true;
  StrayRemoval removal(check);
  std::string relative;
  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    if (!owns_files[m]) continue;
    // A mod folder that is a link leads outside the build folder, where nothing is the check's to delete.
    const auto mod_folder = build->open_folder(check.mods[m].dir);
    if (!mod_folder) continue;
    relative = check.mods[m].dir;
    removal.clean(*mod_folder, relative);
  }
}

nlohmann::json finish_check(BuildCheck& check, const std::vector<std::string>& missing) {
  remove_stray_files(check);
  auto& progress = check.progress;
  progress.speed = 0;
  progress.text.clear();
  emit_sync_progress(progress, true);
  return {{"missing", missing},
          {"mods", mod_statuses_to_json(progress.mods)},
          {"ok", missing.empty()},
          {"text", sync_result_text(missing, check.mods.size())}};
}

}  // namespace kovalt

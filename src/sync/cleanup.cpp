#include "sync/cleanup.h"

#include "host/unicode_text.h"
#include "sync/result_text.h"

namespace kovalt {

void list_files_recursive(const std::filesystem::path& folder, std::vector<std::filesystem::path>& list) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    const auto status = entry.symlink_status(error);
    if (error) continue;
    if (std::filesystem::is_directory(status))
      list_files_recursive(entry.path(), list);
    else
      list.push_back(entry.path());
  }
}

void remove_stray_files(const BuildCheck& check) {
  const auto wanted = manifest_path_set(check.files);
  std::vector<bool> owns_files(check.mods.size(), false);
  for (const auto& file : check.files) owns_files[file.mod_index] = true;
  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    if (!owns_files[m]) continue;
    std::vector<std::filesystem::path> found;
    list_files_recursive(check.build_dir / check.mods[m].dir, found);
    for (const auto& path : found) {
      const auto relative = path.lexically_relative(check.build_dir);
      if (relative.empty() || *relative.begin() == "..") continue;
      const std::string key = lower_case(valid_utf8(relative.generic_string()));
      if (key.empty() || key.ends_with(".part") || wanted.contains(key)) continue;
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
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

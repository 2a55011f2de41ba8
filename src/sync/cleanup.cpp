#include "sync/cleanup.h"

#include "host/unicode_text.h"
#include "platform/directory_listing.h"
#include "platform/file_entries.h"
#include "platform/file_identity.h"
#include "platform/utf8_path.h"
#include "sync/partial_file.h"
#include "sync/result_text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

namespace kovalt {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

}  // namespace

void list_files_recursive(const std::filesystem::path& folder, std::vector<std::string>& list) {
  const auto entries = platform::list_directory(folder);
  if (!entries) return;
  auto base = platform::utf8_of(folder);
  if (!base.empty() && base.back() != kSeparator) base += kSeparator;
  for (const auto& entry : *entries) {
    auto path = base + entry.name;
    if (entry.is_folder)
      list_files_recursive(platform::path_from_utf8(path), list);
    else
      list.push_back(std::move(path));
  }
}

void remove_stray_files(const BuildCheck& check) {
  std::unordered_set<std::string> wanted;  // below the build folder, as the manifest spells them
  for (const auto& file : check.files) wanted.insert(file.path);
  // A file on disk spelt otherwise may still be one of them: on Windows other letter case and an 8.3 short
  // name of a folder reach the same file. What the file system resolves decides; looked up once, when needed.
  std::optional<std::set<platform::FileIdentity>> wanted_files;
  const auto is_wanted = [&](const std::string& relative, const std::string& path) {
    if (wanted.contains(relative)) return true;
    if (!wanted_files) {
      wanted_files.emplace();
      for (const auto& file : check.files)
        if (const auto identity = platform::file_identity(target_path(check, file))) wanted_files->insert(*identity);
    }
    const auto identity = platform::file_identity(platform::path_from_utf8(path));
    return identity && wanted_files->contains(*identity);
  };

  std::vector<bool> owns_files(check.mods.size(), false);
  for (const auto& file : check.files) owns_files[file.mod_index] = true;
  const auto prefix = platform::utf8_of(check.build_dir / "");  // the build folder with its separator
  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    if (!owns_files[m]) continue;
    const auto mod_folder = check.build_dir / platform::path_from_utf8(check.mods[m].dir);
    // A mod folder that is a link leads outside the build folder, where nothing is the check's to delete.
    if (platform::is_link(mod_folder)) continue;
    std::vector<std::string> found;
    list_files_recursive(mod_folder, found);
    for (const auto& path : found) {
      if (!path.starts_with(prefix)) continue;
      std::string relative = valid_utf8(std::string_view(path).substr(prefix.size()));
      std::replace(relative.begin(), relative.end(), kSeparator, '/');
      if (relative.empty() || is_partial_name(relative) || is_wanted(relative, path)) continue;
      static_cast<void>(platform::remove_entry(platform::path_from_utf8(path)));  // a failure is no error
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

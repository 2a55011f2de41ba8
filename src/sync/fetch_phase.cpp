/*
 * Fetches the files the file check marked, grouped by mod in the mods' order. Each mod is marked
 * "load", and each of its files is tried from the mod's seed folder first and downloaded
 * otherwise. The hash cache is saved after each attempt. The phase's totals are reset at the
 * start, so count_fetched adds up from zero.
 */
#include "sync/fetch_phase.h"

#include "host/messages.h"
#include "platform/utf8_path.h"
#include "sync/download.h"
#include "sync/file_check.h"
#include "sync/seed_copy.h"
#include "sync/sync_messages.h"

#include <variant>

namespace kovalt {

namespace {

// The source of a file in the seed folder: its path without the mod folder; nothing when the path names
// no file below the mod folder.
std::optional<std::filesystem::path> seed_source(const std::filesystem::path& seed, const ManifestFile& file) {
  const auto slash = file.path.find('/');
  // "@m/addons/a.pbo" gives seed/"addons/a.pbo"; a path with no slash, or one that ends in a
  // slash, names nothing.
  if (slash == std::string::npos || slash + 1 == file.path.size()) return std::nullopt;
  return seed / platform::path_from_utf8(std::string_view(file.path).substr(slash + 1));
}

// Places one file: from the seed folder when that works, else by download.
std::optional<ErrorText> fetch_file(BuildCheck& check, HttpClient& client, const std::string& base_url,
                                    const std::optional<std::filesystem::path>& seed, const ManifestFile& file,
                                    ModFetch& fetch) {
  const std::string name = mod_display_name(check.mods[fetch.mod_index].dir);
  if (seed)
    if (const auto source = seed_source(*seed, file)) {
      check.progress.text = with_argument(sync_messages::taking_from_workshop, name);
      const auto taken = take_from_seed(*source, file, check, fetch);
      // The cache is saved before the result is checked, so what was learned stays saved even when
      // taking from the seed fails.
      save_changed_hash_cache(check);
      if (const auto* error = std::get_if<ErrorText>(&taken)) return *error;
      // false means the seed copy was not used; the text goes back to downloading and the file is
      // fetched.
      if (std::get<bool>(taken)) return std::nullopt;
      check.progress.text = with_argument(sync_messages::downloading, name);
    }
  auto error = download_file(client, base_url, file, check, fetch);
  save_changed_hash_cache(check);
  return error;
}

}  // namespace

std::optional<ErrorText> fetch_files(BuildCheck& check, HttpClient& client, const std::string& base_url,
                                     const std::vector<std::size_t>& to_fetch) {
  // Without a storage address nothing is tried, not even seed copies.
  if (base_url.empty()) return ErrorText{std::string(sync_messages::no_storage)};
  auto& progress = check.progress;
  progress.total = sum_file_sizes(check, to_fetch);
  progress.done = 0;
  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    std::vector<std::size_t> files;
    // Files keep within each mod the order they have in to_fetch.
    for (const std::size_t index : to_fetch)
      if (check.files[index].mod_index == m) files.push_back(index);
    if (files.empty()) continue;

    ModFetch fetch{m, sum_file_sizes(check, files), 0};
    progress.mods[m].s = "load";
    progress.text = with_argument(sync_messages::downloading, mod_display_name(check.mods[m].dir));
    emit_sync_progress(progress, true);
    const auto seed = seed_dir(check.game_dir, check.mods[m]);
    for (const std::size_t index : files)
      if (auto error = fetch_file(check, client, base_url, seed, check.files[index], fetch)) return error;
    progress.mods[m].s = "ok";
    // Forced to 1 so the mod shows finished even if counted bytes fall short of its total.
    progress.mods[m].p = 1;
    progress.speed = 0;
    emit_sync_progress(progress, true);
  }
  return std::nullopt;
}

}  // namespace kovalt

#include "sync/file_check.h"

#include "host/file_tests.h"
#include "host/mods.h"
#include "sync/fold_case.h"
#include "platform/file_metadata.h"
#include "sync/file_hash.h"
#include "sync/sync_messages.h"

#include <variant>

namespace kovalt {

namespace {

// Whether the file on disk is the manifest's; hashes it (and refreshes its cache entry) unless quick mode
// may trust the cache. Nothing more to say when an error ended the hashing.
// `key` is the caller's memory for the file's cache key.
std::variant<bool, ErrorText> file_is_good(BuildCheck& check, platform::OpenFolder& build_folder,
                                           const ManifestFile& file, bool quick, std::string& key) {
  auto& progress = check.progress;
  const auto meta = build_folder.file_metadata(file.path);
  // A pipe, a socket, a device or a folder at a file's place is no build file: the fetch puts one there.
  if (!meta || !meta->is_file || meta->size != file.size) {
    progress.done += file.size;
    return false;
  }
  fold_case_into(file.path, key);
  const std::uint64_t mtime = cache_mtime(meta->modified_unix_secs);
  if (quick) {
    const auto cached = check.cache.find(key);
    if (cached && cached->size == meta->size && cached->mtime == mtime) {
      progress.done += meta->size;
      return cached->sha256 == file.sha256;
    }
  }
  // Read from where it was examined, never through a link put there meanwhile, and never waiting on what was
  // put there meanwhile instead of the file.
  auto stream = build_folder.open_file(file.path);
  if (!stream) {
    if (stream.error() == platform::kNotARegularFile) return false;
    return ErrorText{stream.error()};
  }
  const auto digest = hash_stream(*stream,
                                  {.before_chunk = stop_check,
                                   .after_chunk =
                                       [&](std::size_t count) {
                                         progress.done += count;
                                         emit_sync_progress(progress, false);
                                       }},
                                  meta->size);
  if (const auto* error = std::get_if<ErrorText>(&digest)) return *error;
  const auto& text = std::get<std::string>(digest);
  remember_hash(check, key, {meta->size, mtime, text});
  return text == file.sha256;
}

std::optional<ErrorText> check_mods(BuildCheck& check, bool quick, FileCheckOutcome& outcome) {
  // A link below the build folder (a mod folder, addons, a file) is not the build's: what it leads to counts
  // as missing, and the fetch puts real folders and files in its place.
  platform::OpenFolder build_folder(check.build.handle ? &*check.build.handle : nullptr);
  std::vector<std::vector<std::size_t>> files_of_mod(check.mods.size());
  std::string key;
  for (std::size_t i = 0; i < check.files.size(); ++i) files_of_mod[check.files[i].mod_index].push_back(i);

  for (std::size_t m = 0; m < check.mods.size(); ++m) {
    auto& status = check.progress.mods[m];
    if (files_of_mod[m].empty()) {
      const bool present = is_folder(mod_dir(check.game_dir, check.mods[m]) / kAddonsFolder);
      status.s = present ? "ok" : "miss";
      status.p = present ? 1 : 0;
      if (!present) outcome.missing.push_back(check.mods[m].dir);
      continue;
    }
    status.s = "check";
    emit_sync_progress(check.progress, true);
    bool needs_fetch = false;
    for (const std::size_t index : files_of_mod[m]) {
      const auto good = file_is_good(check, build_folder, check.files[index], quick, key);
      if (const auto* error = std::get_if<ErrorText>(&good)) return *error;
      if (!std::get<bool>(good)) {
        outcome.to_fetch.push_back(index);
        needs_fetch = true;
      }
    }
    status.s = needs_fetch ? "wait" : "ok";
    status.p = needs_fetch ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace

BuildCheck start_file_phase(platform::AppHandle& app, const std::filesystem::path& game_dir, BuildFolder build,
                            const std::filesystem::path& data_dir, const std::vector<ModRef>& configured_mods,
                            JsonDocument manifest) {
  auto mods = effective_mods(configured_mods, manifest_file_paths(manifest.root()));
  TextStore file_texts;
  auto files = manifest_files(manifest.root(), mods, file_texts);
  std::vector<ModStatus> statuses;
  for (const auto& mod : mods) statuses.push_back({mod.dir, "wait", 0});
  const auto cache_file = data_dir / "hashes.json";
  BuildCheck check{game_dir,
                   std::move(build),
                   cache_file,
                   std::move(mods),
                   std::move(file_texts),
                   std::move(files),
                   load_hash_cache(cache_file, std::move(manifest)),
                   SyncProgress(app, std::move(statuses), std::string(sync_messages::checking_files))};
  for (const auto& file : check.files) check.progress.total += file.size;
  return check;
}

std::optional<ErrorText> check_files(BuildCheck& check, bool quick, FileCheckOutcome& outcome) {
  emit_sync_progress(check.progress, true);
  auto error = check_mods(check, quick, outcome);
  save_changed_hash_cache(check);
  return error;
}

std::uint64_t sum_file_sizes(const BuildCheck& check, const std::vector<std::size_t>& indices) {
  std::uint64_t sum = 0;
  for (const std::size_t index : indices) sum += check.files[index].size;
  return sum;
}

}  // namespace kovalt

#include "sync/build_check.h"

#include "host/messages.h"
#include "host/stop_flag.h"
#include "platform/file_entries.h"
#include "platform/file_metadata.h"
#include "platform/folder_handle.h"
#include "platform/utf8_path.h"
#include "sync/fold_case.h"
#include "sync/partial_file.h"
#include "sync/sync_messages.h"

namespace kovalt {

void count_fetched(BuildCheck& check, ModFetch& fetch, std::uint64_t bytes) {
  fetch.done += bytes;
  check.progress.done += bytes;
  check.progress.mods[fetch.mod_index].p =
      fetch.total == 0 ? 1.0 : static_cast<double>(fetch.done) / static_cast<double>(fetch.total);
}

std::filesystem::path target_path(const BuildCheck& check, const ManifestFile& file) {
  return check.build_dir / platform::path_from_utf8(file.path);
}

namespace {

std::optional<ErrorText> error_of(const platform::Result<void>& done) {
  if (done) return std::nullopt;
  return ErrorText{done.error()};
}

// Removes a link at `path`, so that a real folder or file can take its place.
std::optional<ErrorText> remove_link(const std::filesystem::path& path) {
  if (!platform::is_link(path)) return std::nullopt;
  return error_of(platform::remove_entry(path));
}

}  // namespace

void remove_partial_file(const BuildCheck& check, const ManifestFile& file) {
  const auto relative = platform::path_from_utf8(file.path);
  auto folder = platform::FolderHandle::open(check.build_dir);
  for (const auto& component : relative.parent_path())
    if (folder) folder = folder->open_folder(platform::utf8_of(component));
  if (folder) static_cast<void>(folder->remove({platform::utf8_of(partial_path(relative).filename())}));
}

std::optional<ErrorText> prepare_target(const BuildCheck& check, const ManifestFile& file) {
  if (auto error = error_of(platform::create_folders(check.build_dir))) return error;
  auto folder = check.build_dir;
  for (const auto& component : platform::path_from_utf8(file.path).parent_path()) {
    folder /= component;
    if (auto error = remove_link(folder)) return error;
    if (auto error = error_of(platform::create_folder(folder))) return error;
  }
  return remove_link(partial_path(target_path(check, file)));
}

std::optional<ErrorText> place_verified_file(BuildCheck& check, const ManifestFile& file, const std::string& digest,
                                             platform::FileStream& partial) {
  const auto target = target_path(check, file);
  const auto meta = platform::file_metadata(partial_path(target));
  if (!meta || meta->size != file.size)
    return ErrorText{with_argument(sync_messages::arrived_incomplete, file.asset)};
  if (const auto moved = partial.move_over(target); !moved) return ErrorText{moved.error()};
  remember_placed_file(check, file, digest);
  return std::nullopt;
}

std::optional<ErrorText> stop_check() {
  if (stop_requested.load()) return ErrorText{std::string(sync_messages::stopped)};
  return std::nullopt;
}

void remember_placed_file(BuildCheck& check, const ManifestFile& file, const std::string& digest) {
  const auto meta = platform::file_metadata(target_path(check, file));
  if (!meta) return;
  remember_hash(check, fold_case(file.path), {file.size, cache_mtime(meta->modified_unix_secs), digest});
}

void remember_hash(BuildCheck& check, std::string_view key, const HashCacheEntry& entry) {
  if (check.cache.assign(key, entry)) check.cache_changed = true;
}

void save_changed_hash_cache(BuildCheck& check) {
  if (!check.cache_changed) return;
  save_hash_cache(check.hash_cache_file, check.cache);
  check.cache_changed = false;
}

}  // namespace kovalt

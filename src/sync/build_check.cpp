#include "sync/build_check.h"

#include "host/messages.h"
#include "host/stop_flag.h"
#include "sync/fold_case.h"
#include "platform/file_metadata.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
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

std::filesystem::path partial_path(const std::filesystem::path& target) {
  auto partial = target;
  partial += ".part";
  return partial;
}

namespace {

// Removes a symbolic link at `path`; true when no link is left there.
bool remove_link(const std::filesystem::path& path, std::error_code& error) {
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return true;
  return std::filesystem::remove(path, error);
}

}  // namespace

std::optional<ErrorText> prepare_target(const BuildCheck& check, const ManifestFile& file) {
  std::error_code error;
  std::filesystem::create_directories(check.build_dir, error);
  if (error) return ErrorText{io_error_text(error)};
  auto folder = check.build_dir;
  for (const auto& component : std::filesystem::path(file.path).parent_path()) {
    folder /= component;
    if (!remove_link(folder, error)) return ErrorText{io_error_text(error)};
    std::filesystem::create_directory(folder, error);
    if (error) return ErrorText{io_error_text(error)};
  }
  if (!remove_link(partial_path(target_path(check, file)), error)) return ErrorText{io_error_text(error)};
  return std::nullopt;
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

std::string io_error_text(const std::error_code& error) { return platform::os_error_text(error); }

void remember_placed_file(BuildCheck& check, const ManifestFile& file, const std::string& digest) {
  const auto meta = platform::file_metadata(target_path(check, file));
  if (!meta) return;
  remember_hash(check, fold_case(file.path), {file.size, cache_mtime(meta->modified_unix_secs), digest});
}

void remember_hash(BuildCheck& check, const std::string& key, HashCacheEntry entry) {
  auto& slot = check.cache[key];
  if (slot == entry) return;
  slot = std::move(entry);
  check.cache_changed = true;
}

void save_changed_hash_cache(BuildCheck& check) {
  if (!check.cache_changed) return;
  save_hash_cache(check.hash_cache_file, check.cache);
  check.cache_changed = false;
}

}  // namespace kovalt

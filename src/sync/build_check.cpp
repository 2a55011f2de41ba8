#include "sync/build_check.h"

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

std::optional<ErrorText> stop_check() {
  if (stop_requested.load()) return ErrorText{std::string(sync_messages::stopped)};
  return std::nullopt;
}

std::string with_argument(std::string_view message, std::string_view argument) {
  std::string text(message);
  const auto slot = text.find("{}");
  if (slot != std::string::npos) text.replace(slot, 2, argument);
  return text;
}

std::string io_error_text(const std::error_code& error) { return platform::os_error_text(error.value()); }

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

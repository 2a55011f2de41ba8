/*
 * Shared helpers for one build check. They count fetched bytes for a mod and for the whole phase,
 * make the folder chain where a fetched file is put together, move a verified partial file over
 * its target, and track whether the hash cache changed. prepare_fetch_place runs first and gives
 * the FetchPlace that place_verified_file later uses. Hashes go in through remember_hash, so
 * save_changed_hash_cache writes only after a real change.
 */
#include "sync/build_check.h"

#include "host/messages.h"
#include "host/stop_flag.h"
#include "platform/file_metadata.h"
#include "platform/utf8_path.h"
#include "sync/fold_case.h"
#include "sync/partial_file.h"
#include "sync/sync_messages.h"

namespace kovalt {

void count_fetched(BuildCheck& check, ModFetch& fetch, std::uint64_t bytes) {
  fetch.done += bytes;
  check.progress.done += bytes;
  // A mod with nothing to fetch counts as finished, which avoids dividing by zero; total 400 and
  // done 100 give 0.25.
  check.progress.mods[fetch.mod_index].p =
      fetch.total == 0 ? 1.0 : static_cast<double>(fetch.done) / static_cast<double>(fetch.total);
}

namespace {

// Makes sure that a regular file can be put at the name. A folder with content there, or what the system
// cannot remove, would be in the way of every later check too: the player is told where it is.
std::optional<ErrorText> clear_place(const BuildCheck& check, const FetchPlace& place, const std::string& name) {
  // Used only in texts; relative_folder "@m/addons" and name "a.pbo" give "@m/addons/a.pbo".
  const auto relative = place.relative_folder.empty() ? name : place.relative_folder + "/" + name;
  const auto cleared = place.folder().clear_for_file(name);
  if (!cleared) return check.build.failure_at(sync_messages::lock_place_taken, relative, cleared.error());
  // The place was reached but something still stands there, such as a folder with content, so the
  // player is told the place.
  if (*cleared == platform::FilePlace::occupied)
    return ErrorText{with_argument(sync_messages::lock_place_taken, check.build.path_text(relative))};
  return std::nullopt;
}

}  // namespace

std::variant<FetchPlace, ErrorText> prepare_fetch_place(const BuildCheck& check, const ManifestFile& file) {
  if (auto refused = check.build.may_write()) return *refused;
  const std::string_view path = file.path;
  const auto last_slash = path.rfind('/');
  // "@m/addons/x.pbo" gives name "x.pbo" and folders "@m/addons"; a path with no slash is all
  // name, and the loop below makes nothing.
  const std::string_view name = path.substr(last_slash == std::string_view::npos ? 0 : last_slash + 1);
  const std::string_view folders =
      last_slash == std::string_view::npos ? std::string_view() : path.substr(0, last_slash);
  // below starts empty, so folder() gives the build folder until the first folder is made.
  FetchPlace place{std::nullopt, &*check.build.handle, std::string(name),
                   platform::utf8_of(partial_path(platform::path_from_utf8(name))), std::string(folders)};
  // The manifest's paths have "/" between their parts, none of them empty, "." or "..".
  for (std::size_t start = 0; !folders.empty() && start <= folders.size();) {
    // The next part ends at a slash or at the end. For "@m/addons", the first pass takes "@m" and
    // sets start to 3, the second takes "addons" and sets start to 10, which is past the size of 9
    // and ends the loop.
    const std::size_t end = std::min(folders.find('/', start), folders.size());
    auto made = place.folder().make_folder(folders.substr(start, end - start));
    if (!made) return ErrorText{made.error()};
    // Each folder is made inside the one made before it, so the walk never leaves through a path.
    place.below = std::move(*made);
    start = end + 1;
  }
  // Only the partial file's place is cleared here; the target's place is cleared when the verified
  // file is moved.
  if (auto blocked = clear_place(check, place, place.partial_name)) return *blocked;
  return place;
}

void remove_partial_file(const FetchPlace& place) { static_cast<void>(place.folder().remove({place.partial_name})); }

std::optional<ErrorText> place_verified_file(BuildCheck& check, const ManifestFile& file, const std::string& digest,
                                             const FetchPlace& place, platform::FileStream& partial) {
  const auto meta = partial.metadata();
  // Missing metadata counts as a wrong length; the partial file stays where it is.
  if (!meta || meta->size != file.size) return ErrorText{with_argument(sync_messages::arrived_incomplete, file.asset)};
  if (auto blocked = clear_place(check, place, place.name)) return blocked;
  if (const auto moved = partial.move_over(place.folder(), place.name); !moved) return ErrorText{moved.error()};
  // The file moved keeps its last-write time.
  remember_hash(check, fold_case(file.path), {file.size, cache_mtime(meta->modified_unix_secs), digest});
  return std::nullopt;
}

std::optional<ErrorText> stop_check() {
  if (stop_requested.load()) return ErrorText{std::string(sync_messages::stopped)};
  return std::nullopt;
}

void remember_hash(BuildCheck& check, std::string_view key, const HashCacheEntry& entry) {
  // The flag is set only when assign reports a change, so an entry that is rewritten with the same
  // value does not cause a save.
  if (check.cache.assign(key, entry)) check.cache_changed = true;
}

void save_changed_hash_cache(BuildCheck& check) {
  if (!check.cache_changed) return;
  save_hash_cache(check.hash_cache_file, check.cache);
  // The flag is reset so that the next call writes only after new changes.
  check.cache_changed = false;
}

}  // namespace kovalt

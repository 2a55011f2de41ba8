// What one build check works with once the manifest is settled, and the small helpers its phases share.
#pragma once

#include "host/command_result.h"
#include "host/server_config.h"
#include "platform/file_stream.h"
#include "sync/hash_cache.h"
#include "sync/manifest.h"
#include "sync/progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt {

struct BuildCheck {
  std::filesystem::path game_dir;
  std::filesystem::path build_dir;  // <game>/!KovaltOrska: the only folder the check writes to
  std::filesystem::path hash_cache_file;
  std::vector<ModRef> mods;  // the effective mod list
  TextStore file_texts;      // holds the texts of `files`
  std::vector<ManifestFile> files;
  HashCache cache;
  SyncProgress progress;
  bool cache_changed = false;  // since the cache was loaded or last saved
};

// The fetch counters of the mod whose files are being fetched.
struct ModFetch {
  std::size_t mod_index = 0;
  std::uint64_t total = 0;  // manifest sizes of its files to fetch
  std::uint64_t done = 0;   // bytes fetched so far, resume offsets and Workshop copies included
};

// Accounts fetched bytes to the mod and to the phase and updates the mod's fraction.
void count_fetched(BuildCheck& check, ModFetch& fetch, std::uint64_t bytes);

// Where a manifest file belongs on disk.
std::filesystem::path target_path(const BuildCheck& check, const ManifestFile& file);

// Deletes the file's partial file, reached from the build folder through each folder on the way opened as a
// real folder, so that a folder swapped for a link meanwhile leads nowhere. A failure is ignored.
void remove_partial_file(const BuildCheck& check, const ManifestFile& file);

// Makes the folders from the build folder down to the file's target. A link (a symbolic link, or a junction on
// Windows) on the way or at the partial file's place is removed, and a real folder takes its place, so that
// nothing is ever written or moved through a link to somewhere outside the build folder; a link that the
// system cannot remove as itself ends the attempt with its error. The build folder itself is the player's.
std::optional<ErrorText> prepare_target(const BuildCheck& check, const ManifestFile& file);

// Moves a verified partial file, still open from its writing, over its target and records it in the hash
// cache. The partial file must still have exactly the verified length: one that another program wrote to
// meanwhile is not put in place (on Windows no other program can write to it while it is open).
std::optional<ErrorText> place_verified_file(BuildCheck& check, const ManifestFile& file, const std::string& digest,
                                             platform::FileStream& partial);

// The stop error when a stop was requested.
std::optional<ErrorText> stop_check();

// Records what the check learned of a file under its cache key.
void remember_hash(BuildCheck& check, std::string_view key, const HashCacheEntry& entry);

// Records a placed, verified file in the hash cache with the time it has on disk now.
void remember_placed_file(BuildCheck& check, const ManifestFile& file, const std::string& digest);

// Writes the hash cache when the check changed it; a cache that the file already holds is not written again.
void save_changed_hash_cache(BuildCheck& check);

}  // namespace kovalt

// What one build check works with once the manifest is settled, and the small helpers its phases share.
#pragma once

#include "host/command_result.h"
#include "host/server_config.h"
#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "sync/build_folder.h"
#include "sync/hash_cache.h"
#include "sync/manifest.h"
#include "sync/progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovalt {

struct BuildCheck {
  std::filesystem::path game_dir;
  BuildFolder build;  // the only folder the check writes to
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

// Where a file that is fetched is put together: the open folder that holds its place below the build folder,
// and its own name and its partial file's name there.
struct FetchPlace {
  std::optional<platform::FolderHandle> below;  // the holding folder, unless that is the build folder itself
  const platform::FolderHandle* build = nullptr;
  std::string name;
  std::string partial_name;
  std::string relative_folder;  // below the build folder, for texts

  const platform::FolderHandle& folder() const { return below ? *below : *build; }
};

// Makes the folders from the build folder down to the file's place, each relative to the one above it: a link
// (a symbolic link, or a junction on Windows) on the way is removed as itself and a real folder takes its
// place, so that nothing is ever written or moved through a link to somewhere outside the build folder. What
// stands in the partial file's place and is no regular file goes too. Refused when the check may not change
// the build folder.
std::variant<FetchPlace, ErrorText> prepare_fetch_place(const BuildCheck& check, const ManifestFile& file);

// Deletes the file's partial file; a failure is ignored.
void remove_partial_file(const FetchPlace& place);

// Moves a verified partial file, still open from its writing, over its target and records it in the hash
// cache. The partial file must still have exactly the verified length: one that another program wrote to
// meanwhile is not put in place (on Windows no other program can write to it while it is open). Whatever
// stands in the target's place and is no regular file goes first; a folder with content there refuses the
// check with a text that names it.
std::optional<ErrorText> place_verified_file(BuildCheck& check, const ManifestFile& file, const std::string& digest,
                                             const FetchPlace& place, platform::FileStream& partial);

// The stop error when a stop was requested.
std::optional<ErrorText> stop_check();

// Records what the check learned of a file under its cache key.
void remember_hash(BuildCheck& check, std::string_view key, const HashCacheEntry& entry);

// Writes the hash cache when the check changed it; a cache that the file already holds is not written again.
void save_changed_hash_cache(BuildCheck& check);

}  // namespace kovalt

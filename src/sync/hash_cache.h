// What the launcher last learned about each build file: length, last-write time and SHA-256. A quick check
// trusts an entry whose length and time still match and reads nothing. Kept in hashes.json.
#pragma once

#include "sync/json_document.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace kovalt {

struct HashCacheEntry {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole Unix seconds
  std::string sha256;

  bool operator==(const HashCacheEntry&) const = default;
};

// Keyed by the file's manifest path, lower-cased.
using HashCache = std::unordered_map<std::string, HashCacheEntry>;

// The whole file or nothing: any malformed member gives an empty cache.
HashCache load_hash_cache(const std::filesystem::path& file);
// The same, read in the memory of a document that is no longer needed (which is then the file's).
HashCache load_hash_cache(const std::filesystem::path& file, JsonDocument& reader);

// Best effort: a failed write is ignored, the next save writes the whole cache again.
void save_hash_cache(const std::filesystem::path& file, const HashCache& cache);

// A last-write time in seconds since 1970 as the cache keeps it: times at or before 1970 are 0.
std::uint64_t cache_mtime(std::int64_t modified_unix_secs);

}  // namespace kovalt

// What the launcher last learned about each build file: length, last-write time and SHA-256. A quick check
// trusts an entry whose length and time still match and reads nothing. Kept in hashes.json.
#pragma once

#include "sync/json_document.h"
#include "sync/text_index.h"
#include "sync/text_store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovalt {

struct HashCacheEntry {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole Unix seconds
  std::string_view sha256;  // given to the cache: copied; taken from it: the cache's own, while the cache lives

  bool operator==(const HashCacheEntry&) const = default;
};

// Keyed by the file's manifest path, lower-cased. The entries read from the file stay in the document they
// were read into, and a flat index finds them, so that the tens of thousands of entries of a large build
// are neither copied nor allocated one by one.
class HashCache {
 public:
  HashCache() = default;
  HashCache(std::initializer_list<std::pair<std::string_view, HashCacheEntry>> entries);

  std::optional<HashCacheEntry> find(std::string_view key) const;
  // Inserts or replaces the key's entry; whether that changed the cache.
  bool assign(std::string_view key, const HashCacheEntry& entry);

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  // Every entry, in ascending byte order of the keys.
  std::vector<std::pair<std::string_view, HashCacheEntry>> sorted_entries() const;

  bool operator==(const HashCache& other) const;

 private:
  friend HashCache load_hash_cache(const std::filesystem::path& file, JsonDocument reader);

  struct Record {
    std::string_view key;
    HashCacheEntry entry;
  };

  std::optional<std::uint32_t> number_of(std::string_view key) const;
  void add(std::string_view key, const HashCacheEntry& entry);

  JsonDocument source_;  // holds the texts of the entries read from the file
  TextStore own_texts_;  // of the entries given since
  std::vector<Record> records_;
  TextIndex<> index_;  // record numbers by key
};

// The whole file or nothing: any malformed member gives an empty cache.
HashCache load_hash_cache(const std::filesystem::path& file);
// The same, read in the memory of a document that is no longer needed, which the cache then keeps.
HashCache load_hash_cache(const std::filesystem::path& file, JsonDocument reader);

// Best effort: a failed write is ignored, the next save writes the whole cache again.
void save_hash_cache(const std::filesystem::path& file, const HashCache& cache);

// A last-write time in seconds since 1970 as the cache keeps it: times at or before 1970 are 0.
std::uint64_t cache_mtime(std::int64_t modified_unix_secs);

}  // namespace kovalt

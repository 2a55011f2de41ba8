#include "sync/hash_cache.h"

#include "host/document_limits.h"
#include "host/json_files.h"
#include "sync/json_document.h"
#include "sync/pretty_json_writer.h"

#include <simdjson.h>

#include <algorithm>
#include <vector>

namespace kovalt {

namespace {

// A member's value: exactly [size, mtime, "sha256"] with both numbers integers from 0 to 2^64 - 1.
std::optional<HashCacheEntry> read_entry(const simdjson::dom::element& value) {
  simdjson::dom::array array;
  if (value.get(array) || array.size() != 3) return std::nullopt;
  const auto size = unsigned_integer(array.at(0).value_unsafe());
  const auto mtime = unsigned_integer(array.at(1).value_unsafe());
  const auto sha256 = text_value(array.at(2).value_unsafe());
  if (!size || !mtime || !sha256) return std::nullopt;
  return HashCacheEntry{*size, *mtime, std::string(*sha256)};
}

}  // namespace

HashCache load_hash_cache(const std::filesystem::path& file) {
  JsonDocument reader;
  return load_hash_cache(file, reader);
}

HashCache load_hash_cache(const std::filesystem::path& file, JsonDocument& reader) {
  simdjson::dom::object members;
  if (!reader.read_file_again(file, document_limits::kBuildDocument) || reader.root().get(members)) return {};
  HashCache cache;
  cache.reserve(members.size());
  for (const auto member : members) {
    auto entry = read_entry(member.value);
    if (!entry) return {};
    cache.insert_or_assign(std::string(member.key), std::move(*entry));
  }
  return cache;
}

void save_hash_cache(const std::filesystem::path& file, const HashCache& cache) {
  std::vector<const HashCache::value_type*> members;
  members.reserve(cache.size());
  for (const auto& member : cache) members.push_back(&member);
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  PrettyJsonWriter writer;
  writer.begin_object();
  for (const auto* member : members) {
    writer.name(member->first);
    writer.begin_array();
    writer.number(member->second.size);
    writer.number(member->second.mtime);
    writer.text(member->second.sha256);
    writer.end_array();
  }
  writer.end_object();
  save_text_atomic(file, writer.take());
}

std::uint64_t cache_mtime(std::int64_t modified_unix_secs) {
  return modified_unix_secs > 0 ? static_cast<std::uint64_t>(modified_unix_secs) : 0;
}

}  // namespace kovalt

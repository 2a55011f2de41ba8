/*
 * Keeps entries as records of key and entry, which a TextIndex of record numbers finds. Their
 * texts live either in the parsed document the cache was loaded from or in its own TextStore.
 * load_hash_cache builds records straight from the document's object and then keeps that document,
 * so the views stay valid. assign adds or updates through the same index, and save_hash_cache
 * writes every entry, sorted by key, as a [size, mtime, sha256] array.
 */
#include "sync/hash_cache.h"

#include "host/document_limits.h"
#include "host/json_files.h"
#include "sync/json_document.h"
#include "sync/pretty_json_writer.h"

#include <simdjson.h>

#include <algorithm>
#include <utility>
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
  return HashCacheEntry{*size, *mtime, *sha256};
}

}  // namespace

HashCache::HashCache(std::initializer_list<std::pair<std::string_view, HashCacheEntry>> entries) {
  for (const auto& [key, entry] : entries) assign(key, entry);
}

std::optional<HashCacheEntry> HashCache::find(std::string_view key) const {
  const auto number = number_of(key);
  if (!number) return std::nullopt;
  return records_[*number].entry;
}

bool HashCache::assign(std::string_view key, const HashCacheEntry& entry) {
  const auto number = number_of(key);
  if (!number) {
    // A new key and its digest are copied into own_texts_, because the caller's views need not
    // outlive the call.
    add(own_texts_.keep(key), {entry.size, entry.mtime, own_texts_.keep(entry.sha256)});
    return true;
  }
  auto& kept = records_[*number].entry;
  // An identical entry returns false, so a caller can tell whether the cache needs saving.
  if (kept == entry) return false;
  // The digest is copied only when it differs, so an unchanged one keeps its existing storage.
  if (kept.sha256 != entry.sha256) kept.sha256 = own_texts_.keep(entry.sha256);
  kept.size = entry.size;
  kept.mtime = entry.mtime;
  return true;
}

std::vector<std::pair<std::string_view, HashCacheEntry>> HashCache::sorted_entries() const {
  std::vector<std::pair<std::string_view, HashCacheEntry>> entries;
  entries.reserve(records_.size());
  for (const auto& record : records_) entries.emplace_back(record.key, record.entry);
  // Keys compare by bytes, so the saved order never depends on the order of insertion.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

bool HashCache::operator==(const HashCache& other) const {
  return size() == other.size() && std::all_of(records_.begin(), records_.end(), [&](const Record& record) {
           return other.find(record.key) == record.entry;
         });
}

std::optional<std::uint32_t> HashCache::number_of(std::string_view key) const {
  // The index stores only numbers; the lambda lets it read a candidate's key to compare.
  return index_.find(key, [&](std::uint32_t number) { return records_[number].key; });
}

void HashCache::add(std::string_view key, const HashCacheEntry& entry) {
  index_.add(static_cast<std::uint32_t>(records_.size()), key);
  records_.push_back({key, entry});
}

HashCache load_hash_cache(const std::filesystem::path& file) { return load_hash_cache(file, JsonDocument()); }

HashCache load_hash_cache(const std::filesystem::path& file, JsonDocument reader) {
  simdjson::dom::object members;
  // A missing, oversized or unparsable file, or a root that is not an object, gives an empty
  // cache.
  if (!reader.read_file_again(file, document_limits::kBuildDocument) || reader.root().get(members)) return {};
  HashCache cache;
  cache.records_.reserve(members.size());
  cache.index_.reserve(members.size());
  for (const auto member : members) {
    const auto entry = read_entry(member.value);
    if (!entry) return {};
    // A name given again counts by its last value, as every other reader of the file sees it.
    if (const auto number = cache.number_of(member.key))
      cache.records_[*number].entry = *entry;
    else
      cache.add(member.key, *entry);
  }
  // The records' views point into the document's parsed memory, which sits behind a pointer and so
  // stays in place when the document is moved into the cache.
  cache.source_ = std::move(reader);
  return cache;
}

void save_hash_cache(const std::filesystem::path& file, const HashCache& cache) {
  PrettyJsonWriter writer;
  writer.begin_object();
  for (const auto& [key, entry] : cache.sorted_entries()) {
    writer.name(key);
    writer.begin_array();
    writer.number(entry.size);
    writer.number(entry.mtime);
    writer.text(entry.sha256);
    writer.end_array();
  }
  writer.end_object();
  save_text_atomic(file, writer.take());
}

// Example: -5 or 0 gives 0, and 1234 stays 1234.
std::uint64_t cache_mtime(std::int64_t modified_unix_secs) {
  return modified_unix_secs > 0 ? static_cast<std::uint64_t>(modified_unix_secs) : 0;
}

}  // namespace kovalt

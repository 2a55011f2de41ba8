#include "sync/hash_cache.h"

#include "host/json_files.h"
#include "platform/whole_file.h"

#include <utility>

namespace kovalt {

namespace {

using nlohmann::json;

// Reads the file's one object of three-element arrays straight into the cache, without building the
// document first (the file can hold tens of thousands of members). Any other shape ends the reading.
class CacheReader : public nlohmann::json_sax<json> {
 public:
  explicit CacheReader(HashCache& cache) : cache_(cache) {}

  bool start_object(std::size_t) override { return std::exchange(depth_, 1) == 0 && !done_; }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return depth_ == 1;
  }
  bool end_object() override {
    done_ = true;
    return depth_ == 1;
  }
  bool start_array(std::size_t) override {
    if (depth_ != 1) return false;
    depth_ = 2;
    index_ = 0;
    return true;
  }
  bool number_unsigned(number_unsigned_t value) override { return number(value); }
  bool number_integer(number_integer_t value) override { return value >= 0 && number(static_cast<std::uint64_t>(value)); }
  bool string(string_t& value) override {
    if (depth_ != 2 || index_++ != 2) return false;
    entry_.sha256 = std::move(value);
    return true;
  }
  bool end_array() override {
    if (depth_ != 2 || index_ != 3) return false;
    depth_ = 1;
    cache_.insert_or_assign(std::move(key_), std::move(entry_));
    entry_ = {};
    return true;
  }
  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number(std::uint64_t value) {
    if (depth_ != 2 || index_ > 1) return false;
    (index_++ == 0 ? entry_.size : entry_.mtime) = value;
    return true;
  }

  HashCache& cache_;
  int depth_ = 0;  // 1 inside the object, 2 inside a member's array
  bool done_ = false;
  std::size_t index_ = 0;
  std::string key_;
  HashCacheEntry entry_;
};

}  // namespace

HashCache load_hash_cache(const std::filesystem::path& file) {
  const auto text = platform::read_whole_file(file);
  // Strict JSON: the reader would skip a byte-order mark, which this file never carries.
  if (!text || text->starts_with("\xEF\xBB\xBF")) return {};
  HashCache cache;
  CacheReader reader(cache);
  if (!json::sax_parse(*text, &reader)) return {};
  return cache;
}

void save_hash_cache(const std::filesystem::path& file, const HashCache& cache) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, entry] : cache) document[key] = nlohmann::json::array({entry.size, entry.mtime, entry.sha256});
  save_json_atomic(file, document);
}

std::uint64_t cache_mtime(std::int64_t modified_unix_secs) {
  return modified_unix_secs > 0 ? static_cast<std::uint64_t>(modified_unix_secs) : 0;
}

}  // namespace kovalt

#include "sync/hash_cache.h"

#include "host/json_files.h"
#include "sync/json_integer.h"

namespace kovalt {

namespace {

bool is_entry(const nlohmann::json& value) {
  return value.is_array() && value.size() == 3 && is_unsigned_integer(value[0]) && is_unsigned_integer(value[1]) &&
         value[2].is_string();
}

}  // namespace

HashCache load_hash_cache(const std::filesystem::path& file) {
  const nlohmann::json document = read_json_file(file);
  HashCache cache;
  if (!document.is_object()) return cache;
  for (const auto& [key, value] : document.items()) {
    if (!is_entry(value)) return {};
    cache[key] = {value[0].get<std::uint64_t>(), value[1].get<std::uint64_t>(), value[2].get<std::string>()};
  }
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

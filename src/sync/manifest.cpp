#include "sync/manifest.h"

#include "sync/fold_case.h"

#include <algorithm>
#include <string_view>

namespace kovalt {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_case_blind(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Every component non-empty and none "..", so that the path stays below the folder it is joined to; no
// colon (a drive or stream name on Windows) and no NUL (which would cut the path short at the system).
bool is_safe_relative_path(std::string_view path) {
  if (path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (component.empty() || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::size_t> owning_mod(std::string_view path, const std::vector<ModRef>& mods) {
  const std::string_view first = path.substr(0, path.find('/'));
  for (std::size_t i = 0; i < mods.size(); ++i)
    if (mods[i].workshop.empty() && equal_ascii_case_blind(mods[i].dir, first)) return i;
  return std::nullopt;
}

// A JSON integer from 0 to 2^64 - 1: not a number with a fraction or exponent (5.0 included), not a text.
bool is_unsigned_integer(const nlohmann::json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<ManifestFile> read_manifest_file(const nlohmann::json& entry, const std::vector<ModRef>& mods) {
  if (!entry.is_object()) return std::nullopt;
  const auto* path = member(entry, "path");
  if (!path || !path->is_string()) return std::nullopt;
  ManifestFile file;
  file.path = path->get<std::string>();
  std::replace(file.path.begin(), file.path.end(), '\\', '/');
  if (!is_safe_relative_path(file.path)) return std::nullopt;
  const auto owner = owning_mod(file.path, mods);
  if (!owner) return std::nullopt;
  file.mod_index = *owner;
  const auto* asset = member(entry, "asset");
  if (!asset || !asset->is_string()) return std::nullopt;
  file.asset = asset->get<std::string>();
  const auto* size = member(entry, "size");
  if (!size || !is_unsigned_integer(*size)) return std::nullopt;
  file.size = size->get<std::uint64_t>();
  const auto* sha256 = member(entry, "sha256");
  if (!sha256 || !sha256->is_string()) return std::nullopt;
  file.sha256 = fold_case(sha256->get<std::string>());
  return file;
}

std::vector<ManifestFile> manifest_files(const nlohmann::json& manifest, const std::vector<ModRef>& mods) {
  std::vector<ManifestFile> files;
  if (!manifest.is_object()) return files;
  const auto* entries = member(manifest, "files");
  if (!entries || !entries->is_array()) return files;
  for (const auto& entry : *entries)
    if (auto file = read_manifest_file(entry, mods)) files.push_back(std::move(*file));
  return files;
}

std::string base_url(const std::string& manifest_address) {
  const auto slash = manifest_address.rfind('/');
  return slash == std::string::npos ? std::string() : manifest_address.substr(0, slash);
}

std::unordered_set<std::string> manifest_path_set(const std::vector<ManifestFile>& files) {
  std::unordered_set<std::string> set;
  for (const auto& file : files) set.insert(fold_case(file.path));
  return set;
}

}  // namespace kovalt

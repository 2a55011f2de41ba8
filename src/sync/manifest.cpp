#include "sync/manifest.h"

#include "host/error_log.h"
#include "host/portable_name.h"
#include "host/unicode_text.h"
#include "sync/fold_case.h"
#include "sync/json_document.h"
#include "sync/short_name.h"
#include "sync/text_index.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kovalt {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where the next separator stands from `start` on: a plain test per character, as paths have few of them.
std::size_t separator_from(std::string_view path, std::size_t start) {
  const auto found = std::find_if(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), is_separator);
  return found == path.end() ? std::string_view::npos : static_cast<std::size_t>(found - path.begin());
}

// The path with "/" between its components and without "." components, so that one file has one path: where
// it is placed, its hash cache key and the wanted paths that the cleanup compares a folder listing with all
// agree. Nothing when a component is empty or "..", so that the path stays below the folder it is joined
// to, or when a component is no name that every system holds as written (a colon would name a drive or a
// stream on Windows, a NUL would cut the path short at the system, AUX.pbo would reach a device) or has the
// form of a short name (on Windows LONGFI~1.PBO may be another entry's file).
std::optional<std::string> normal_relative_path(std::string_view path) {
  std::string normal;
  normal.reserve(path.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = separator_from(path, start);
    const std::string_view component =
        path.substr(start, separator == std::string_view::npos ? separator : separator - start);
    if (component != ".") {
      if (!is_portable_name(component) || has_short_name_form(component)) return std::nullopt;
      if (!normal.empty()) normal += '/';
      normal += component;
    }
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  if (normal.empty()) return std::nullopt;
  return normal;
}

std::optional<std::size_t> owning_mod(std::string_view path, const std::vector<ModRef>& mods) {
  const std::string_view first = path.substr(0, path.find('/'));
  for (std::size_t i = 0; i < mods.size(); ++i)
    if (mods[i].workshop.empty() && equal_ascii_case_blind(mods[i].dir, first)) return i;
  return std::nullopt;
}

// The manifest's `files` array, when it has one.
std::optional<simdjson::dom::array> file_entries(const simdjson::dom::element& manifest) {
  const auto files = last_member(manifest, "files");
  simdjson::dom::array entries;
  if (!files || files->get(entries)) return std::nullopt;
  return entries;
}

}  // namespace

std::optional<ManifestFile> read_manifest_file(const simdjson::dom::element& entry, const std::vector<ModRef>& mods) {
  const auto path = text_member(entry, "path");
  if (!path) return std::nullopt;
  auto normal = normal_relative_path(*path);
  if (!normal) return std::nullopt;
  ManifestFile file;
  file.path = std::move(*normal);
  const auto owner = owning_mod(file.path, mods);
  if (!owner) return std::nullopt;
  file.mod_index = *owner;
  // The mod's folder as the mod list spells it: on a case-sensitive file system another spelling is another
  // folder, one that the game is not started with and the cleanup never visits.
  file.path.replace(0, file.path.find('/'), mods[*owner].dir);
  const auto asset = text_member(entry, "asset");
  if (!asset) return std::nullopt;
  file.asset = *asset;
  const auto size = unsigned_member(entry, "size");
  if (!size) return std::nullopt;
  file.size = *size;
  const auto sha256 = text_member(entry, "sha256");
  if (!sha256) return std::nullopt;
  file.sha256 = fold_case(*sha256);
  return file;
}

std::vector<ManifestFile> manifest_files(const simdjson::dom::element& manifest, const std::vector<ModRef>& mods) {
  std::vector<ManifestFile> files;
  const auto entries = file_entries(manifest);
  if (!entries) return files;
  files.reserve(entries->size());
  // The files by their accepted paths in any letter case, and the manifest's own text of each accepted path.
  // The accepted path spells the mod folder as the mod list does, so only the manifest's text tells an entry
  // in other letter case from a repeated one; it is normalised again only for paths that meet.
  TextIndex<FoldedHash, FoldedEqual> first_of_path;
  first_of_path.reserve(entries->size());
  std::vector<std::string_view> texts;
  texts.reserve(entries->size());
  const auto path_of = [&](std::uint32_t number) { return std::string_view(files[number].path); };
  for (const auto entry : *entries) {
    auto file = read_manifest_file(entry, mods);
    if (!file) continue;
    const std::string_view text = *text_member(entry, "path");
    if (const auto first = first_of_path.find(file->path, path_of)) {
      const auto first_spelling = *normal_relative_path(texts[*first]);
      const auto spelling = *normal_relative_path(text);
      if (spelling != first_spelling) {
        log_error("manifest", spelling + " is " + first_spelling + " in other letter case");
        continue;
      }
    } else {
      first_of_path.add(static_cast<std::uint32_t>(files.size()), file->path);
    }
    files.push_back(std::move(*file));
    texts.push_back(text);
  }
  return files;
}

std::vector<std::string_view> manifest_file_paths(const simdjson::dom::element& manifest) {
  std::vector<std::string_view> paths;
  if (const auto entries = file_entries(manifest))
    for (const auto entry : *entries)
      if (const auto path = text_member(entry, "path")) paths.push_back(*path);
  return paths;
}

std::string base_url(const std::string& manifest_address) {
  const auto slash = manifest_address.rfind('/');
  return slash == std::string::npos ? std::string() : manifest_address.substr(0, slash);
}

}  // namespace kovalt

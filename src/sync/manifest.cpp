#include "sync/manifest.h"

#include "host/error_log.h"
#include "host/portable_name.h"
#include "host/unicode_text.h"
#include "platform/utf8_path.h"
#include "sync/fold_case.h"
#include "sync/json_document.h"
#include "sync/partial_file.h"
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
// agree. False when a component is empty or "..", so that the path stays below the folder it is joined
// to, or when a component is no name that every system holds as written (a colon would name a drive or a
// stream on Windows, a NUL would cut the path short at the system, AUX.pbo would reach a device) or has the
// form of a short name below the mod folder (on Windows LONGFI~1.PBO may be another entry's file). The mod
// folder itself may have that form: it must be one of the mod list's folders (owning_mod), which are held to
// the rule for mod folder names instead (mod_folder_name.h). `normal` is the caller's memory, used again for
// each path.
bool normalise_relative_path(std::string_view path, std::string& normal) {
  normal.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = separator_from(path, start);
    const std::string_view component =
        path.substr(start, separator == std::string_view::npos ? separator : separator - start);
    if (component != ".") {
      const bool mod_folder = normal.empty();
      if (!is_portable_name(component) || (!mod_folder && has_short_name_form(component))) return false;
      if (!normal.empty()) normal += '/';
      normal += component;
    }
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  return !normal.empty();
}

std::optional<std::size_t> owning_mod(std::string_view path, const std::vector<ModRef>& mods) {
  const std::string_view first = path.substr(0, path.find('/'));
  for (std::size_t i = 0; i < mods.size(); ++i)
    if (mods[i].workshop.empty() && equal_ascii_case_blind(mods[i].dir, first)) return i;
  return std::nullopt;
}

// The path of a file's partial file (partial_file.h) as text: beside the file, in its folder.
std::string partial_path_text(std::string_view path) {
  const std::size_t name_start = path.rfind('/') + 1;  // 0 without a folder
  std::string partial(path.substr(0, name_start));
  partial += platform::utf8_of(partial_path(platform::path_from_utf8(path.substr(name_start))));
  return partial;
}

// Refuses, with a log line, every entry whose path is another entry's partial file in any letter case,
// whichever comes first: the other file's download would take it for its own remains, resume from it and
// delete it. Only a name that ends as a partial file's does can be one, so a manifest without such names
// costs a look at the end of each path.
void refuse_partial_files(std::vector<ManifestFile>& files) {
  std::vector<std::uint32_t> partial_named;
  for (std::uint32_t i = 0; i < files.size(); ++i)
    if (is_partial_name(files[i].path)) partial_named.push_back(i);
  if (partial_named.empty()) return;
  // The files by the paths of their partial files; a file listed twice is found by its first entry.
  std::vector<std::string> partials;
  partials.reserve(files.size());
  TextIndex<FoldedHash, FoldedEqual> file_of_partial;
  file_of_partial.reserve(files.size());
  const auto partial_of = [&](std::uint32_t number) { return std::string_view(partials[number]); };
  for (std::uint32_t i = 0; i < files.size(); ++i) {
    partials.push_back(partial_path_text(files[i].path));
    if (!file_of_partial.find(partials[i], partial_of)) file_of_partial.add(i, partials[i]);
  }
  std::vector<bool> refused(files.size(), false);
  for (const std::uint32_t i : partial_named) {
    if (const auto target = file_of_partial.find(files[i].path, partial_of)) {
      log_error("manifest", std::string(files[i].path) + " is the partial file of " + std::string(files[*target].path));
      refused[i] = true;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!refused[i]) files[kept++] = files[i];
  files.resize(kept);
}

// The manifest's `files` array, when it has one.
std::optional<simdjson::dom::array> file_entries(const simdjson::dom::element& manifest) {
  const auto files = last_member(manifest, "files");
  simdjson::dom::array entries;
  if (!files || files->get(entries)) return std::nullopt;
  return entries;
}

// The members of a file entry, looked at in one pass; a name given twice counts by its last value.
struct EntryMembers {
  std::optional<std::string_view> path, asset, sha256;
  std::optional<std::uint64_t> size;
};

std::optional<EntryMembers> entry_members(const simdjson::dom::element& entry) {
  simdjson::dom::object object;
  if (entry.get(object)) return std::nullopt;
  EntryMembers members;
  for (const auto member : object) {
    if (member.key == "path")
      members.path = text_value(member.value);
    else if (member.key == "asset")
      members.asset = text_value(member.value);
    else if (member.key == "size")
      members.size = unsigned_integer(member.value);
    else if (member.key == "sha256")
      members.sha256 = text_value(member.value);
  }
  return members;
}

// Reads entries as `read_manifest_file` does, with memory of its own that it uses again for each.
class EntryReader {
 public:
  EntryReader(const std::vector<ModRef>& mods, TextStore& texts) : mods_(mods), texts_(texts) {}

  std::optional<ManifestFile> read(const EntryMembers& members) {
    if (!members.path || !normalise_relative_path(*members.path, path_)) return std::nullopt;
    const auto owner = owning_mod(path_, mods_);
    if (!owner || !members.asset || !members.size || !members.sha256) return std::nullopt;
    // The mod's folder as the mod list spells it: on a case-sensitive file system another spelling is another
    // folder, one that the game is not started with and the cleanup never visits. Both spellings are equal
    // but for letter case, so of one length.
    const std::string& dir = mods_[*owner].dir;
    path_.replace(0, dir.size(), dir);
    fold_case_into(*members.sha256, sha256_);
    return ManifestFile{texts_.keep(path_), texts_.keep(*members.asset), texts_.keep(sha256_), *members.size, *owner};
  }

 private:
  const std::vector<ModRef>& mods_;
  TextStore& texts_;
  std::string path_, sha256_;
};

}  // namespace

std::optional<ManifestFile> read_manifest_file(const simdjson::dom::element& entry, const std::vector<ModRef>& mods,
                                               TextStore& texts) {
  const auto members = entry_members(entry);
  return members ? EntryReader(mods, texts).read(*members) : std::nullopt;
}

std::vector<ManifestFile> manifest_files(const simdjson::dom::element& manifest, const std::vector<ModRef>& mods,
                                         TextStore& texts) {
  std::vector<ManifestFile> files;
  const auto entries = file_entries(manifest);
  if (!entries) return files;
  files.reserve(entries->size());
  // The files by their accepted paths in any letter case, and the manifest's own text of each accepted path.
  // The accepted path spells the mod folder as the mod list does, so only the manifest's text tells an entry
  // in other letter case from a repeated one; it is normalised again only for paths that meet.
  TextIndex<FoldedHash, FoldedEqual> first_of_path;
  first_of_path.reserve(entries->size());
  std::vector<std::string_view> texts_of_paths;
  texts_of_paths.reserve(entries->size());
  const auto path_of = [&](std::uint32_t number) { return files[number].path; };
  EntryReader reader(mods, texts);
  std::string first_spelling, spelling;
  for (const auto entry : *entries) {
    const auto members = entry_members(entry);
    if (!members) continue;
    const auto file = reader.read(*members);
    if (!file) continue;
    if (const auto first = first_of_path.find(file->path, path_of)) {
      normalise_relative_path(texts_of_paths[*first], first_spelling);
      normalise_relative_path(*members->path, spelling);
      if (spelling != first_spelling) {
        log_error("manifest", spelling + " is " + first_spelling + " in other letter case");
        continue;
      }
    } else {
      first_of_path.add(static_cast<std::uint32_t>(files.size()), file->path);
    }
    files.push_back(*file);
    texts_of_paths.push_back(*members->path);
  }
  refuse_partial_files(files);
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

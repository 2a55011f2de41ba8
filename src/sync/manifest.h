// The build manifest: which files make up the build, which mod owns each one, and where they are fetched.
#pragma once

#include "host/server_config.h"
#include "sync/text_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace kovalt {

// The texts are kept by the store given to the reader that made the record.
struct ManifestFile {
  std::string_view path;    // below the build folder: the owner's folder as the mod list spells it, then the
                            // manifest's path with "/" between components and no "." component
  std::string_view asset;   // the file's name in the build storage
  std::string_view sha256;  // lower-cased
  std::uint64_t size = 0;
  std::size_t mod_index = 0;  // the owning mod in the effective mod list

  bool operator==(const ManifestFile&) const = default;
};

// One element of the manifest's `files`, or nothing when it is unusable or no mod of the build's own
// owns it. Paths that could leave the build folder are refused here. Its texts go to `texts`.
std::optional<ManifestFile> read_manifest_file(const simdjson::dom::element& entry, const std::vector<ModRef>& mods,
                                               TextStore& texts);

// The accepted files of a manifest document, in its order; none when it has no `files` array. An entry whose
// path is an earlier one's in other letter case is refused with a log line: on Windows both are one file,
// and the build is laid out alike on every system. So is an entry whose path is another entry's partial
// file (partial_file.h), in any letter case and order. Their texts go to `texts`.
std::vector<ManifestFile> manifest_files(const simdjson::dom::element& manifest, const std::vector<ModRef>& mods,
                                         TextStore& texts);

// The `path` texts of the manifest's file entries that have one, in its order (for the effective mod list).
std::vector<std::string_view> manifest_file_paths(const simdjson::dom::element& manifest);

// The address the files are fetched below: the manifest address up to its last "/" (textually, so a "/"
// in a query part counts too); empty when it has none.
std::string base_url(const std::string& manifest_address);

}  // namespace kovalt

// The page's files, built into the executable as one Brotli stream each.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovalt {

struct AssetEntry {
  std::string_view path;  // "/" + the file's path inside the page folder
  std::size_t offset;     // of its stream in the blob
  std::size_t size;       // compressed bytes
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by path, byte order
  const unsigned char* blob;
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" of each script, in entry order

  // The decoded bytes of the file stored under exactly this path; nothing for any other path or for a
  // stream that does not decode whole. Decodes afresh on every call.
  std::optional<std::string> lookup(std::string_view path) const;

  std::span<const unsigned char> compressed(const AssetEntry& entry) const {
    return {blob + entry.offset, entry.size};
  }
};

// The table of this executable, generated from the page folder at build time.
const AssetTable& embedded_assets();

}  // namespace kovalt

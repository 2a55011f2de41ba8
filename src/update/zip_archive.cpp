/*
 * Finds and unpacks one file of a zip held in memory by following the format's own index. The end
 * record is searched backward from the archive's end and gives the central directory, whose
 * entries are walked in order until the caller's predicate accepts a name. That entry's local
 * header then leads to its data, which is copied when stored or raw-inflated when deflated, and
 * afterwards checked against the entry's size and CRC-32. Each offset read from the archive is
 * checked against the bytes before use, and any mismatch fails as a damaged archive.
 */
#include "update/zip_archive.h"

#include <zlib.h>

#include <limits>

namespace kovalt {

namespace {

using platform::Failure;

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The comment length is a 16-bit field, so the end record starts at most this far before its last
// possible place.
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncryptedFlag = 1;

// Little-endian fields at an offset that the caller has checked to lie inside the bytes.
std::uint32_t field(std::string_view bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  // Reads from the highest byte down, so the bytes 0x34, 0x12 give 0x1234.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}
std::uint16_t u16(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(field(bytes, offset, 2));
}
std::uint32_t u32(std::string_view bytes, std::size_t offset) { return field(bytes, offset, 4); }

Failure damaged() { return {"the zip archive is damaged"}; }

struct DirectoryEntry {
  std::string_view name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t packed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t local_header = 0;
};

// The central directory: where the end record (found from the back, behind it at most a comment) says.
platform::Result<std::string_view> central_directory(std::string_view archive) {
  if (archive.size() < kEndOfDirectorySize) return damaged();
  const std::size_t last = archive.size() - kEndOfDirectorySize;
  const std::size_t first = last > kMaxComment ? last - kMaxComment : 0;
  // Counts down from last to first inclusive without wrapping when first is 0, so the record
  // nearest the end wins; for a 100000-byte archive first is 100000 − 22 − 65535 = 34443.
  for (std::size_t at = last + 1; at-- > first;) {
    if (u32(archive, at) != kEndOfDirectorySignature) continue;
    const std::uint32_t size = u32(archive, at + 12);
    const std::uint32_t offset = u32(archive, at + 16);
    // The directory must lie wholly before its end record; written with subtractions only, so
    // nothing overflows.
    if (offset > at || size > at - offset) return damaged();
    return archive.substr(offset, size);
  }
  return damaged();
}

std::optional<DirectoryEntry> directory_entry(std::string_view directory, std::size_t& at) {
  if (directory.size() - at < kDirectoryEntrySize || u32(directory, at) != kDirectoryEntrySignature)
    return std::nullopt;
  const std::size_t name_size = u16(directory, at + 28);
  // The fixed part plus the file name, extra field and comment lengths; `at` moves on only when
  // the whole entry fits.
  const std::size_t entry_size = kDirectoryEntrySize + name_size + u16(directory, at + 30) + u16(directory, at + 32);
  if (directory.size() - at < entry_size) return std::nullopt;
  DirectoryEntry entry{.name = directory.substr(at + kDirectoryEntrySize, name_size),
                       .flags = u16(directory, at + 8),
                       .method = u16(directory, at + 10),
                       .crc = u32(directory, at + 16),
                       .packed_size = u32(directory, at + 20),
                       .size = u32(directory, at + 24),
                       .local_header = u32(directory, at + 42)};
  at += entry_size;
  return entry;
}

platform::Result<std::string> inflated(std::string_view packed, std::uint32_t size) {
  std::string bytes(size, '\0');
  z_stream stream{};
  // A negative window size makes zlib read raw deflate data, which has no zlib header.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Failure{"zlib could not start"};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_out = static_cast<uInt>(bytes.size());
  const int status = inflate(&stream, Z_FINISH);
  // The output buffer holds exactly the announced size, so data that needs more room or ends short
  // fails.
  const bool whole = status == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  if (!whole) return damaged();
  return bytes;
}

platform::Result<std::string> unpacked(std::string_view archive, const DirectoryEntry& entry,
                                       std::uint64_t max_size) {
  if (entry.flags & kEncryptedFlag) return Failure{"the zip entry " + std::string(entry.name) + " is encrypted"};
  if (entry.method != kStored && entry.method != kDeflated)
    return Failure{"the zip entry " + std::string(entry.name) + " is packed with an unsupported method"};
  // The all-ones size is what zip writes when the real size is kept in ZIP64 fields, which are not
  // read here.
  if (entry.size > max_size || entry.size == std::numeric_limits<std::uint32_t>::max())
    return Failure{"the zip entry " + std::string(entry.name) + " is too large"};
  const std::size_t header = entry.local_header;
  if (header > archive.size() || archive.size() - header < kLocalHeaderSize ||
      u32(archive, header) != kLocalHeaderSignature)
    return damaged();
  // The data starts behind the local header's own name and extra lengths, which may differ from
  // the directory's.
  const std::size_t data = header + kLocalHeaderSize + u16(archive, header + 26) + u16(archive, header + 28);
  if (data > archive.size() || archive.size() - data < entry.packed_size) return damaged();
  const std::string_view packed = archive.substr(data, entry.packed_size);
  auto bytes = entry.method == kStored ? platform::Result<std::string>(std::string(packed)) : inflated(packed, entry.size);
  if (!bytes) return bytes;
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes->data()), static_cast<uInt>(bytes->size()));
  // The size check also catches a stored entry whose packed size differs from its size.
  if (bytes->size() != entry.size || crc != entry.crc) return damaged();
  return bytes;
}

}  // namespace

platform::Result<std::optional<ZipFile>> find_zip_file(std::string_view archive,
                                                       const std::function<bool(std::string_view)>& wanted,
                                                       std::uint64_t max_size) {
  const auto directory = central_directory(archive);
  if (!directory) return Failure{directory.error()};
  for (std::size_t at = 0; at < directory->size();) {
    const auto entry = directory_entry(*directory, at);
    if (!entry) return damaged();
    // Names ending in "/" are folders; directory_entry has already moved `at` past the entry, so
    // continue goes to the next one.
    if (entry->name.ends_with('/') || !wanted(entry->name)) continue;
    auto bytes = unpacked(archive, *entry, max_size);
    if (!bytes) return Failure{bytes.error()};
    return std::optional<ZipFile>(ZipFile{std::string(entry->name), std::move(*bytes)});
  }
  return std::optional<ZipFile>();
}

}  // namespace kovalt

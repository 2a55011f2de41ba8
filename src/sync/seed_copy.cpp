/*
 * Lets a build file be copied from the Workshop item named by a mod's numeric seed instead of
 * downloaded. take_from_seed copies through the fetch place's partial file, hashing and counting
 * bytes as it goes, and hands a verified copy to place_verified_file. A copy that does not verify
 * is removed, and its bytes are taken back off the fetch and progress counters.
 */
#include "sync/seed_copy.h"

#include "host/mods.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "sync/file_hash.h"
#include "sync/sha256.h"

#include <algorithm>

namespace kovalt {

bool is_all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::filesystem::path> seed_dir(const std::filesystem::path& game_dir, const ModRef& mod) {
  // An empty seed is refused here because is_all_digits accepts it; an all-digit seed also cannot
  // hold separators or "..".
  if (mod.seed.empty() || !is_all_digits(mod.seed)) return std::nullopt;
  const auto content = workshop_content_dir(game_dir);
  if (!content) return std::nullopt;
  return *content / platform::path_from_utf8(mod.seed);
}

std::variant<bool, ErrorText> take_from_seed(const std::filesystem::path& source, const ManifestFile& file,
                                             BuildCheck& check, ModFetch& fetch) {
  const auto meta = platform::file_metadata(source);
  // A size mismatch returns false at once, before any partial file is made.
  if (!meta || !meta->is_file || meta->size != file.size) return false;
  auto prepared = prepare_fetch_place(check, file);
  if (auto* refused = std::get_if<ErrorText>(&prepared)) return *refused;
  const auto& place = std::get<FetchPlace>(prepared);
  platform::FileStream in;
  if (!in.open(source, platform::FileStream::Mode::read)) return false;
  auto opened = place.folder().open_file(place.partial_name, platform::FileStream::Mode::create_truncate);
  if (!opened) return ErrorText{opened.error()};
  auto& out = *opened;

  auto buffer = alloc_chunk_buffer(kFileChunkSize, file.size);
  Sha256 hasher;
  std::uint64_t copied = 0;
  while (true) {
    // A stop removes the partial file, so no half copy stays behind.
    if (auto stop = stop_check()) {
      out.close();
      remove_partial_file(place);
      return *stop;
    }
    // A source that cannot be read on is treated as ended: the length check below then refuses it.
    const auto read = in.read(buffer);
    if (!read || *read == 0) break;
    const std::span<const unsigned char> chunk(buffer.data(), *read);
    if (auto written = out.write(chunk); !written) return ErrorText{written.error()};
    hasher.update(chunk);
    copied += *read;
    count_fetched(check, fetch, *read);
    emit_sync_progress(check.progress, false);
  }
  const std::string digest = hasher.hex_digest();
  if (copied == file.size && digest == file.sha256) {
    if (auto failure = place_verified_file(check, file, digest, place, out)) return *failure;
    return true;
  }
  out.close();
  remove_partial_file(place);
  fetch.done -= copied;
  // The min keeps the unsigned counter from wrapping when it holds less than was copied.
  check.progress.done -= std::min(check.progress.done, copied);
  return false;
}

}  // namespace kovalt

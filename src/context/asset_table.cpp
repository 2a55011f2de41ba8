/*
 * Finds a page file by exact path with a binary search over the path-sorted entries, then decodes
 * that entry's Brotli stream into a string.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace kovalt {

namespace {

std::optional<std::string> brotli_decode(std::span<const unsigned char> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // The buffer starts at the compressed size, but never below 64 bytes, and doubles whenever the
  // decoder asks for more room. For example, a 1000-byte stream that decodes to 5000 bytes grows
  // 1000, 2000, 4000, 8000 and is then cut to 5000.
  std::string out(std::max<std::size_t>(stream.size(), 64), '\0');
  std::size_t available_in = stream.size();
  const uint8_t* next_in = stream.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = out.size() - produced;
    uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data()) + produced;
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    // The decoder reports only the room left unfilled, so the total produced over all rounds is
    // the buffer size minus that room.
    produced = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not one whole stream.
      if (available_in != 0) return std::nullopt;
      out.resize(produced);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // corrupt, or cut short
  }
}

}  // namespace

std::optional<std::string> AssetTable::lookup(std::string_view path) const {
  // The comparison is byte order on string_view, the same order the entries are sorted in, which
  // lower_bound relies on.
  const auto it = std::lower_bound(entries.begin(), entries.end(), path,
                                   [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == entries.end() || it->path != path) return std::nullopt;
  return brotli_decode(compressed(*it));
}

}  // namespace kovalt

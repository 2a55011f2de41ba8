// The largest local documents that the launcher reads. Each limit is far above any real document (settings
// and configuration are kilobytes; a large build's manifest and hash cache a few megabytes): a larger file
// reads as a broken one, refused before it is read, so that it can neither hold a thread for seconds nor
// take gigabytes of memory.
#pragma once

#include <cstdint>

namespace kovalt::document_limits {

// settings.json, server.json and Steam's library list.
inline constexpr std::uint64_t kSmallDocument = 16u << 20;
// manifest.json and hashes.json. The cached manifest is the fetched one (at most 64 MiB) written again
// pretty-printed, which makes it a little longer.
inline constexpr std::uint64_t kBuildDocument = 128u << 20;

}  // namespace kovalt::document_limits

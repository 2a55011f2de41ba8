// The hashing thread of a download against a one-shot SHA-256 of the same bytes, fed in awkward pieces.
#include "build_fixture.h"

#include "sync/download.h"
#include "sync/hash_pipeline.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kovalt {
namespace {

TEST(HashPipeline, DigestEqualsOneShotHashWhateverTheChunks) {
  const struct {
    const char* label;
    std::vector<std::size_t> chunks;
  } cases[] = {
      {"no chunk at all", {}},
      {"one empty chunk", {0}},
      {"empty chunks between", {0, 5, 0, 0, 3, 0}},
      {"one byte", {1}},
      {"around the 64-byte hash block", {55, 1, 8, 63, 65, 64}},
      {"around a body chunk", {kBodyChunkSize - 1, 1, kBodyChunkSize, kBodyChunkSize + 1}},
      {"many more chunks than may wait", std::vector<std::size_t>(200, 4096)},
      {"one large chunk", {(3 << 20) + 7}},
  };
  for (const auto& [label, chunks] : cases) {
    const std::string bytes = test::pattern_bytes(std::accumulate(chunks.begin(), chunks.end(), std::size_t{0}), 9);
    HashPipeline pipeline;
    std::vector<unsigned char> buffer;
    std::size_t at = 0;
    for (const std::size_t size : chunks) {
      // Filling the buffer handed back overwrites its storage: a buffer still waiting to be hashed would
      // change the digest.
      const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
      buffer.assign(from, from + static_cast<std::ptrdiff_t>(size));
      at += size;
      buffer = pipeline.hash(std::move(buffer));
      EXPECT_TRUE(buffer.empty()) << label;
    }
    EXPECT_EQ(pipeline.hex_digest(), test::sha256_hex(bytes)) << label;
  }
}

}  // namespace
}  // namespace kovalt

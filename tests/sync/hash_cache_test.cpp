/*
 * Tests the hash cache's loading, saving, lookup and time clamping. The cache maps a path key to
 * an entry of two unsigned integers and a text. load_hash_cache reads a JSON object whose members
 * are three-element arrays, and a single malformed member, a byte order mark or unreadable text
 * makes the whole load empty. save_hash_cache writes members in ascending key order, and what it
 * writes loads back equal. assign and find work only on exact keys, and cache_mtime turns times at
 * or before zero into 0.
 */
#include "sync/hash_cache.h"

#include "host/document_limits.h"
#include "support/large_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kovalt {
namespace {

// Used at key 8 below, where it differs from "x" only in the hash, so replacing just the text is
// seen as a change.
const std::string kHash(64, 'b');

TEST(HashCacheLoad, TakesTheWholeFileOrNothing) {
  using Entries = std::vector<std::pair<std::string_view, HashCacheEntry>>;  // in ascending key order
  // Only the first two texts load. Every later one holds a valid "@cf/a" beside one bad member or
  // form, and still yields no entries at all. The first case sorts "@CF/B" before "@cf/a" because
  // upper-case ASCII comes first. The second repeats "@cf/a", and its last value {13, 2, "z"}
  // wins.
  const std::pair<std::string, Entries> cases[] = {
      {R"({"@cf/a.pbo": [12, 1700000000, "x"], "@CF/B": [0, 0, ""]})",
       {{"@CF/B", {0, 0, ""}}, {"@cf/a.pbo", {12, 1700000000, "x"}}}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [1, 1, "y"], "@cf/a": [13, 2, "z"]})",
       {{"@cf/a", {13, 2, "z"}}, {"@cf/b", {1, 1, "y"}}}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [12, "x"]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [12, 1, "x", 4]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [-1, 1, "x"]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [1.5, 1, "x"]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [12, "1", "x"]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [12, 1, 5]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": {"size": 1}})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [[12], 1, "x"]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": [12, 1, {"x": 1}]})", {}},
      {R"({"@cf/a": [12, 1, "x"], "@cf/b": null})", {}},
      {"\xEF\xBB\xBF{\"@cf/a\": [12, 1, \"x\"]}", {}},
      {R"([[12, 1, "x"]])", {}},
      {R"({"@cf/a": [12, 1, "x"])", {}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) {
    test::TempDir dir;
    test::write_file(dir / "hashes.json", text);
    EXPECT_EQ(load_hash_cache(dir / "hashes.json").sorted_entries(), expected) << text;
  }
  test::TempDir dir;
  // A missing file is an empty cache, not an error.
  EXPECT_TRUE(load_hash_cache(dir / "missing.json").empty());
}

TEST(HashCacheLoad, AFileOverItsLimitIsAnEmptyCacheUnread) {
  test::TempDir dir;
  // A sparse file one byte over the limit costs no disk space, and it must be refused by its size:
  // less than 1 MiB may be read.
  test::make_sparse_file(dir / "hashes.json", document_limits::kBuildDocument + 1);
  // The cache starts non-empty so the test can see that the refused load replaces it with an empty
  // one.
  HashCache cache{{"@cf/a", {1, 1, "x"}}};
  const auto read = test::bytes_read_during([&] { cache = load_hash_cache(dir / "hashes.json"); });
  EXPECT_TRUE(cache.empty());
  EXPECT_LT(read, 1u << 20);
}

TEST(HashCacheSave, WritesSortedMembersOfThreeElementsThatLoadAgain) {
  test::TempDir dir;
  // The largest 64-bit value and a zero time must come back exactly. The members are given out of
  // key order on purpose.
  const HashCache cache = {{"@cf/b", {2, 20, kHash}}, {"@cf/a", {18446744073709551615ull, 0, kHash}}};
  save_hash_cache(dir / "hashes.json", cache);
  const std::string text = test::read_file(dir / "hashes.json");
  EXPECT_LT(text.find("@cf/a"), text.find("@cf/b"));
  EXPECT_EQ(nlohmann::json::parse(text)["@cf/b"], nlohmann::json::array({2, 20, kHash}));
  EXPECT_EQ(load_hash_cache(dir / "hashes.json"), cache);
}

TEST(HashCacheEntries, AreFoundByExactKeyAndReplacedInPlaceAmongThousands) {
  HashCache cache;
  const auto key = [](int i) { return "@cf/addons/" + std::to_string(i) + ".pbo"; };
  // assign returns true for a new key or a changed entry, and false when the entry is identical,
  // as at key 7 next.
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(cache.assign(key(i), {1, 2, "x"}));
  EXPECT_FALSE(cache.assign(key(7), {1, 2, "x"}));
  EXPECT_TRUE(cache.assign(key(7), {1, 3, "x"}));
  EXPECT_TRUE(cache.assign(key(8), {1, 2, kHash}));
  // Replacing keys 7 and 8 added nothing.
  EXPECT_EQ(cache.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    const HashCacheEntry expected{1, i == 7 ? 3u : 2u, i == 8 ? std::string_view(kHash) : "x"};
    EXPECT_EQ(cache.find(key(i)), expected) << i;
  }
  // Lookup takes no other letter case, no prefix and no empty key.
  EXPECT_FALSE(cache.find("@CF/addons/1.pbo"));
  EXPECT_FALSE(cache.find("@cf/addons/1.pb"));
  EXPECT_FALSE(cache.find(""));
}

TEST(HashCacheMtime, TimesUpToTheStartOf1970AreZero) {
  EXPECT_EQ(cache_mtime(-86400), 0u);
  EXPECT_EQ(cache_mtime(-1), 0u);
  EXPECT_EQ(cache_mtime(0), 0u);
  EXPECT_EQ(cache_mtime(1), 1u);
  EXPECT_EQ(cache_mtime(1700000000), 1700000000u);
}

}  // namespace
}  // namespace kovalt

#include "sync/manifest.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using nlohmann::json;

const std::vector<ModRef> kMods = {{"@CF", "", ""}, {"@Trader", "123", ""}, {"@Own", "", "456"}};
const std::string kHash(64, 'a');

json entry(json path, json size = 12, json sha = kHash) {
  return {{"path", path}, {"asset", "a.bin"}, {"size", size}, {"sha256", sha}};
}

struct EntryCase {
  const char* label;
  json entry;
  std::optional<ManifestFile> expected;
};

class ReadManifestFile : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReadManifestFile, AcceptsOrSkipsTheEntry) {
  EXPECT_EQ(read_manifest_file(GetParam().entry, kMods), GetParam().expected) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadManifestFile,
    ::testing::Values(
        EntryCase{"plain", entry("@CF/addons/cf.pbo"), ManifestFile{"@CF/addons/cf.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"backslashes", entry("@CF\\addons\\cf.pbo"),
                  ManifestFile{"@CF/addons/cf.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"owner matched without case", entry("@cf/a"), ManifestFile{"@cf/a", "a.bin", kHash, 12, 0}},
        EntryCase{"dot component", entry("@Own/./a"), ManifestFile{"@Own/./a", "a.bin", kHash, 12, 2}},
        EntryCase{"upper-case hash", entry("@CF/a", 0, "ABCDEF"), ManifestFile{"@CF/a", "a.bin", "abcdef", 0, 0}},
        EntryCase{"largest size", entry("@CF/a", 18446744073709551615ull),
                  ManifestFile{"@CF/a", "a.bin", kHash, 18446744073709551615ull, 0}},
        EntryCase{"empty path", entry(""), std::nullopt}, EntryCase{"leading slash", entry("/x"), std::nullopt},
        EntryCase{"leading backslash", entry("\\@CF\\a"), std::nullopt},
        EntryCase{"double slash", entry("@CF//a"), std::nullopt},
        EntryCase{"trailing slash", entry("@CF/"), std::nullopt},
        EntryCase{"parent component", entry("@CF/../x"), std::nullopt},
        EntryCase{"parent by backslash", entry("@CF\\..\\..\\x"), std::nullopt},
        EntryCase{"drive", entry("C:/x"), std::nullopt}, EntryCase{"colon", entry("@CF/a:b"), std::nullopt},
        EntryCase{"NUL cuts the path short", entry(std::string("@CF/..\0/x", 9)), std::nullopt},
        EntryCase{"Workshop mod owns nothing", entry("@Trader/a"), std::nullopt},
        EntryCase{"unknown mod", entry("@Other/a"), std::nullopt},
        EntryCase{"no mod folder", entry("readme.txt"), std::nullopt},
        EntryCase{"size with fraction", entry("@CF/a", 12.0), std::nullopt},
        EntryCase{"negative size", entry("@CF/a", -1), std::nullopt},
        EntryCase{"size as text", entry("@CF/a", "12"), std::nullopt},
        EntryCase{"hash not text", entry("@CF/a", 12, 5), std::nullopt},
        EntryCase{"path not text", entry(5), std::nullopt},
        EntryCase{"no asset", json{{"path", "@CF/a"}, {"size", 1}, {"sha256", kHash}}, std::nullopt},
        EntryCase{"not an object", json::array({"@CF/a"}), std::nullopt}));

TEST(ManifestFiles, KeepsOrderAndDuplicatesAndSkipsRefusedEntries) {
  const json manifest = {{"files", {entry("@CF/b"), entry("@CF/../x"), entry("@Own/a"), entry("@CF/b")}},
                         {"other", 1}};
  const auto files = manifest_files(manifest, kMods);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "@CF/b");
  EXPECT_EQ(files[1].path, "@Own/a");
  EXPECT_EQ(files[1].mod_index, 2u);
  EXPECT_EQ(files[2].path, "@CF/b");
}

TEST(ManifestFiles, ADocumentWithoutAFilesArrayHasNoFiles) {
  for (const json& manifest : {json(), json::array({entry("@CF/a")}), json{{"files", {{"a", entry("@CF/a")}}}},
                               json{{"other", json::array({entry("@CF/a")})}}})
    EXPECT_TRUE(manifest_files(manifest, kMods).empty()) << manifest.dump();
}

TEST(BaseUrl, IsTheAddressUpToItsLastSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/build/manifest.json", "http://h/build"},
      {"http://h/a/b/manifest.json?x=1/2", "http://h/a/b/manifest.json?x=1"},
      {"manifest.json", ""},
      {"http://h", "http:/"},
  };
  for (const auto& [address, base] : cases) EXPECT_EQ(base_url(address), base) << address;
}

TEST(ManifestPathSet, HoldsTheLowerCasedPaths) {
  const std::vector<ManifestFile> files = {{"@CF/Addons/CF.pbo", "", "", 0, 0}, {"@Ünï/Ä", "", "", 0, 0}};
  EXPECT_EQ(manifest_path_set(files), (std::unordered_set<std::string>{"@cf/addons/cf.pbo", "@ünï/ä"}));
}

}  // namespace
}  // namespace kovalt

// Stray files of the build's own mods, and manifests that try to reach outside the build folder.
#include "build_fixture.h"

#include "sync/cleanup.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

using nlohmann::json;
using ::testing::UnorderedElementsAre;

class Cleanup : public test::BuildFixture {
 protected:
  Cleanup() {
    mods = {{"@CF", "", ""}, {"@Kept", "", ""}};
    add_file("@CF/addons/cf.pbo", "cf");
    add_file("@CF/addons/Keys/CF.bikey", "key");
  }
};

TEST_F(Cleanup, FilesTheManifestDoesNotListAreDeletedInTheOwnModsOnly) {
  const auto build = game / "!KovaltOrska";
  test::write_file(build / "@CF/addons/cf.pbo", "cf");
  test::write_file(build / "@CF/addons/keys/cf.bikey", "key");  // listed with other letter case
  test::write_file(build / "@CF/addons/old.pbo", "old");
  test::write_file(build / "@CF/addons/deep/er/old.pbo", "old");
  test::write_file(build / "@CF/addons/cf.pbo.part", "partial");
  test::write_file(build / "@CF/addons/x.PART", "partial");
  test::write_file(build / "@CF/addons/a:b.pbo", "refused entry");
  entries.push_back({{"path", "@CF/addons/a:b.pbo"}, {"asset", "cf.pbo"}, {"size", 2}, {"sha256", "x"}});
  test::write_file(build / "@Kept/addons/kept.pbo", "no manifest files");
  test::write_file(build / "@Other/old.pbo", "not a mod");
  test::write_file(build / "loose.txt", "not in a mod folder");
  // A link to a folder outside: the link goes, what it points to stays.
  test::write_file(root / "outside" / "precious.txt", "precious");
  std::filesystem::create_directory_symlink(root / "outside", build / "@CF" / "addons" / "link");

  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(build))
    if (!entry.is_directory()) left.push_back(entry.path().lexically_relative(build).string());
  EXPECT_THAT(left, UnorderedElementsAre("@CF/addons/cf.pbo", "@CF/addons/Keys/CF.bikey", "@CF/addons/keys/cf.bikey",
                                         "@CF/addons/cf.pbo.part", "@CF/addons/x.PART", "@Kept/addons/kept.pbo",
                                         "@Other/old.pbo", "loose.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(build / "@CF/addons/deep/er"));  // folders stay
  EXPECT_EQ(test::read_file(root / "outside" / "precious.txt"), "precious");
}

TEST_F(Cleanup, AHostileManifestWritesAndDeletesNothingOutsideTheBuildFolder) {
  test::write_file(game / "precious.txt", "precious");
  test::write_file(root / "lib" / "precious.txt", "precious");
  const std::string hostile[] = {"../precious.txt",  "/tmp/precious.txt",   "@CF/../../precious.txt",
                                 "@CF\\..\\..\\precious.txt", "C:/precious.txt", "@CF/../../../../lib/precious.txt"};
  for (const auto& path : hostile) {
    test::write_file(stored("evil"), "evil");
    entries.push_back({{"path", path}, {"asset", "evil"}, {"size", 4}, {"sha256", test::sha256_hex("evil")}});
  }
  entries.push_back({{"path", "@CF"}, {"asset", "evil"}, {"size", 4}, {"sha256", test::sha256_hex("evil")}});
  const auto result = run();
  ASSERT_FALSE(result.ok());  // "@CF" itself is accepted and cannot be put where its folder is
  EXPECT_EQ(test::read_file(game / "precious.txt"), "precious");
  EXPECT_EQ(test::read_file(root / "lib" / "precious.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists("/tmp/precious.txt"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "lib"))
    EXPECT_NE(entry.path().filename(), "evil") << entry.path();
}

TEST(ListFilesRecursive, ListsFilesAndLinksDepthFirstAndNothingForAMissingFolder) {
  test::TempDir dir;
  test::write_file(dir / "a/b/c.txt", "");
  test::write_file(dir / "a/d.txt", "");
  std::filesystem::create_directory_symlink(dir / "a/b", dir / "a/link");
  std::vector<std::string> found;
  list_files_recursive(dir / "a", found);
  EXPECT_THAT(found, UnorderedElementsAre((dir / "a/b/c.txt").string(), (dir / "a/d.txt").string(),
                                          (dir / "a/link").string()));
  found.clear();
  list_files_recursive(dir / "none", found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace kovalt

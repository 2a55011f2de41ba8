// Links below the build folder where the manifest expects a mod folder, a folder or a file: what they lead
// to is not the build's, so the check never takes it for files in place.
#include "build_fixture.h"

#include "platform/file_entries.h"
#include "support/folder_swapper.h"
#include "support/links.h"
#include "support/linux_programs.h"
#include "support/tree_snapshot.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

class BuildLinks : public test::BuildFixture {
 protected:
  BuildLinks() {
    mods = {{"@CF", "", ""}};
    add_file("@CF/addons/cf.pbo", "cf");
    add_file("@CF/addons/Keys/CF.bikey", "key");
  }
};

// The link leads to the right files. Where the system opens a link as itself, the check fetches real files
// into its place; where it cannot (wine), the check ends with the system's error. Either way what the link
// leads to stays as it was, and the check never says that the build is in place while it is not.
TEST_F(BuildLinks, FilesBehindALinkCountAsMissing) {
  const auto build = game / "!KovaltOrska";
  const auto outside = root / "outside";
  const struct {
    const char* name;
    std::filesystem::path link;
    std::filesystem::path target;
    bool to_file;
  } cases[] = {
      {"mod folder", build / "@CF", outside, false},
      {"addons folder", build / "@CF/addons", outside / "addons", false},
      {"file", build / "@CF/addons/cf.pbo", outside / "addons/cf.pbo", true},
  };
  int linked_cases = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::remove_tree(build);
    test::remove_tree(outside);
    std::filesystem::remove(data / "hashes.json");
    test::write_file(outside / "addons/cf.pbo", "cf");
    test::write_file(outside / "addons/Keys/CF.bikey", "key");
    test::write_file(outside / "addons/stray.pbo", "not in the manifest");
    std::filesystem::create_directories(c.link.parent_path());
    const bool linked = c.to_file ? test::make_file_link(c.target, c.link) : test::make_folder_link(c.target, c.link);
    if (!linked) continue;  // wine makes no link to a file
    ++linked_cases;
    const auto requests = file_requests().size();

    const auto result = run();
    if (test::links_open_as_themselves()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value()["text"], "Мод на месте");
      EXPECT_FALSE(platform::is_link(c.link));
      EXPECT_EQ(test::read_file(build / "@CF/addons/cf.pbo"), "cf");
      EXPECT_EQ(test::read_file(build / "@CF/addons/Keys/CF.bikey"), "key");
      EXPECT_GT(file_requests().size(), requests);
    } else {
      EXPECT_FALSE(result.ok()) << result.value().dump();
      EXPECT_TRUE(platform::is_link(c.link));
    }
    EXPECT_EQ(test::read_file(outside / "addons/cf.pbo"), "cf");
    EXPECT_EQ(test::read_file(outside / "addons/Keys/CF.bikey"), "key");
    EXPECT_EQ(test::read_file(outside / "addons/stray.pbo"), "not in the manifest");
  }
  if (linked_cases == 0) GTEST_SKIP() << "symbolic links cannot be made here";
}

// An account that owns a mod folder waits until the check has placed the mod's first file, then swaps the
// folder that file went into for a link to a folder of the player's and back, as fast as it can, while the
// check downloads the next files into it: every folder on the way is made and entered relative to the one
// above it, so nothing is ever written, moved or removed through the link.
class BuildWriteRace : public test::BuildFixture {
 protected:
  static constexpr int kOtherAccount = 12345;

  BuildWriteRace() {
    mods = {{"@Own", "", ""}};
    folder = "slow";  // 4 MiB/s: the later files arrive while the folder is swapped
    manifest_url = nginx->url("/slow/manifest.json");
    add_file("@Own/addons/a.pbo", test::pattern_bytes(64 << 10, 1));
    add_file("@Own/addons/b.pbo", test::pattern_bytes(1 << 20, 2));
    add_file("@Own/addons/ok.pbo", test::pattern_bytes(1 << 20, 3));
    test::write_file(player / "b.pbo", "the player's b");
    test::write_file(player / "ok.pbo", "the player's ok");
  }

  const std::filesystem::path player = root / "player";
};

TEST_F(BuildWriteRace, AFolderSwappedForALinkAfterTheFirstFileIsPlacedTakesNoWriteOutside) {
  const auto before = test::tree_snapshot(player);
  if (!test::make_folder_link(player, root / "probe")) GTEST_SKIP() << "links cannot be made here";
  test::remove_tree(root / "probe");
  const auto addons = build_file("@Own/addons");
  int swaps = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    test::remove_tree(build_file("@Own"));
    std::filesystem::remove(data / "hashes.json");
    // The mod folder is the other account's; the check makes addons in it.
    std::filesystem::create_directories(build_file("@Own"));
    const auto owner = std::to_string(kOtherAccount) + ":" + std::to_string(kOtherAccount);
    ASSERT_EQ(test::run_linux_program({"chown", owner, test::linux_path(build_file("@Own"))}).exit_code, 0);
    test::FolderSwapper other_account(addons, player,
                                      {.account = kOtherAccount, .after = build_file("@Own/addons/a.pbo")});
    static_cast<void>(run());
    swaps += other_account.stop();
    ASSERT_EQ(test::tree_snapshot(player), before);
  }
  EXPECT_GT(swaps, 0) << "the other account never got to swap";
}

}  // namespace
}  // namespace kovalt

// The build folder itself: a link in its place is followed only when it is the player's own, another
// account's link refuses the check, and whatever the lock's file is like, a check without the lock writes
// nothing.
#include "build_fixture.h"

#include "platform/file_entries.h"
#include "platform/os_error.h"
#include "support/folder_swapper.h"
#include "support/links.h"
#include "support/linux_programs.h"
#include "support/tree_snapshot.h"
#include "support/wine.h"

#ifndef _WIN32
#include "support/read_only_rules.h"
#endif

#include <gmock/gmock.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

// Another account of this machine: what the tests make in its name is owned by it.
constexpr int kOtherAccount = 12345;

void give_to_other_account(const fs::path& path) {
  const auto owner = std::to_string(kOtherAccount) + ":" + std::to_string(kOtherAccount);
  ASSERT_EQ(test::run_linux_program({"chown", "-h", owner, test::linux_path(path)}).exit_code, 0);
}

class BuildFolder : public test::BuildFixture {
 protected:
  BuildFolder() {
    mods = {{"@CF", "", ""}};
    add_file("@CF/addons/cf.pbo", "the build's cf");
    add_file("@CF/addons/keys/cf.bikey", "the build's key");
    // The player's own folder elsewhere, shaped like a build folder: a mod folder of the same name, a file
    // of the build's name and many others that would all be strays there.
    test::write_file(player / "@CF/addons/cf.pbo", "the player's cf");
    for (int i = 0; i < 200; ++i)
      test::write_file(player / "@CF" / ("own" + std::to_string(i) + ".txt"), "the player's");
    before = test::tree_snapshot(player);
  }

  std::string foreign_link_text() const {
    return platform::utf8_of(game / "!KovaltOrska") +
           " — ссылка другой учётной записи. Уберите её или поставьте свою и жмите ещё раз";
  }

  const fs::path player = root / "player";
  std::map<std::string, std::string> before;
};

TEST_F(BuildFolder, AnotherAccountsLinkInItsPlaceRefusesTheCheckAndChangesNothing) {
  if (!test::make_folder_link(player, game / "!KovaltOrska")) GTEST_SKIP() << "links cannot be made here";
  give_to_other_account(game / "!KovaltOrska");
  // Wine tells a link's owner by what it leads to.
  if (test::running_under_wine()) give_to_other_account(player);
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    const auto result = run(quick);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), foreign_link_text());
  }
  EXPECT_EQ(test::tree_snapshot(player), before);
  EXPECT_THAT(file_requests(), ::testing::IsEmpty());
  EXPECT_TRUE(platform::is_link(game / "!KovaltOrska"));
}

// A player who keeps the build on another disk links it there; the check works in the folder behind the link.
TEST_F(BuildFolder, ThePlayersOwnLinkToAnotherDiskKeepsWorking) {
  const auto elsewhere = root / "other-disk" / "build";
  fs::create_directories(elsewhere);
  if (!test::make_folder_link(elsewhere, game / "!KovaltOrska")) GTEST_SKIP() << "links cannot be made here";
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["text"], "Мод на месте");
  EXPECT_EQ(test::read_file(elsewhere / "@CF/addons/cf.pbo"), "the build's cf");
  EXPECT_EQ(test::read_file(elsewhere / "@CF/addons/keys/cf.bikey"), "the build's key");
  EXPECT_TRUE(fs::is_regular_file(elsewhere / "sync.lock"));
}

// Another account that may write the game folder swaps the build folder for its own link to a folder of the
// player's and back, as fast as it can, while quick checks run: each check works wholly in the real build
// folder it opened, or is refused; nothing of the player's is deleted, overwritten or added to.
TEST_F(BuildFolder, AnotherAccountSwappingItForALinkDuringChecksReachesNothingOfThePlayers) {
  if (test::running_under_wine()) GTEST_SKIP() << "wine tells a link's owner by what it leads to";
  if (!test::make_folder_link(player, root / "probe")) GTEST_SKIP() << "links cannot be made here";
  test::remove_tree(root / "probe");
  const auto first = run();
  ASSERT_TRUE(first.ok()) << first.error();
  fs::permissions(game, fs::perms::all);  // a library that other accounts may write
  int swaps = 0;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    test::FolderSwapper other_account(game / "!KovaltOrska", player, {.account = kOtherAccount, .after = {}});
    for (int check = 0; check < 3; ++check) static_cast<void>(run(true));
    swaps += other_account.stop();
    ASSERT_EQ(test::tree_snapshot(player), before);
  }
  EXPECT_GT(swaps, 0) << "the other account never got to swap";
}

#ifndef _WIN32  // POSIX permission bits: Windows files have none to take away
// The build folder's lock file belongs to another account, which left it unreadable: no lock can be taken,
// and then nothing may be written, placed or removed, while a complete build is still checked.
TEST_F(BuildFolder, WithoutTheLockTheCheckWritesNothingAndSaysWhy) {
  const auto build = game / "!KovaltOrska";
  test::write_file(build / "@CF/addons/cf.pbo", "the build's cf");
  test::write_file(build / "@CF/addons/keys/cf.bikey", "the build's key");
  test::write_file(build / "sync.lock", "");
  give_to_other_account(build / "sync.lock");
  fs::permissions(build / "sync.lock", fs::perms::none);
  const auto refusal = "Сборку не изменить: нет доступа к " + platform::utf8_of(build / "sync.lock") + " (" +
                       platform::os_error_text(EACCES) + ")";
  const auto check = [&] {
    test::PermissionsBind bind;
    return run(true);
  };

  const auto complete = check();
  ASSERT_TRUE(complete.ok()) << complete.error();
  EXPECT_EQ(complete.value()["text"], "Мод на месте");

  test::write_file(build / "@CF/addons/stray.pbo", "a stray");
  const auto with_stray = check();
  ASSERT_FALSE(with_stray.ok());
  EXPECT_EQ(with_stray.error(), refusal);
  EXPECT_EQ(test::read_file(build / "@CF/addons/stray.pbo"), "a stray");
  fs::remove(build / "@CF/addons/stray.pbo");

  fs::remove(build / "@CF/addons/cf.pbo");
  test::write_file(build / "@CF/addons/cf.pbo.part", "the build");
  const auto with_missing = check();
  ASSERT_FALSE(with_missing.ok());
  EXPECT_EQ(with_missing.error(), refusal);
  EXPECT_FALSE(fs::exists(build / "@CF/addons/cf.pbo"));
  EXPECT_EQ(test::read_file(build / "@CF/addons/cf.pbo.part"), "the build");
  EXPECT_THAT(file_requests(), ::testing::IsEmpty());
}

// A lock file that another account made and this one may only read still locks, and the check writes.
TEST_F(BuildFolder, AnotherAccountsLockFileThatMayOnlyBeReadLocksAndTheCheckWrites) {
  const auto lock_file = game / "!KovaltOrska" / "sync.lock";
  test::write_file(lock_file, "");
  give_to_other_account(lock_file);
  fs::permissions(lock_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CommandResult result = ErrorText{""};
  {
    test::PermissionsBind bind;
    result = run();
  }
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), "the build's cf");
}
#endif

}  // namespace
}  // namespace kovalt

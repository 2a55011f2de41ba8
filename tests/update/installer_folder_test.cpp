#include "platform/private_temp_dir.h"
#include "update/installer_folder.h"
#include "update/update_fixture.h"

#include "support/file_times.h"
#include "support/links.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kovalt {
namespace {

using std::chrono::hours;

class InstallerFolder : public test::UpdateEnvTest {
 protected:
  InstallerFolder() : UpdateEnvTest("") {}

  static std::chrono::sys_time<std::chrono::milliseconds> ago(hours age) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - age;
  }
  std::filesystem::path in_temp(const std::string& name) const { return home_ / "tmp" / name; }
};

// A launcher started again removes the folders that earlier updates' installers were written to once nothing
// has changed in them for a day: the system's package installer may still read a younger one. Everything
// else in the temporary folder stays.
TEST_F(InstallerFolder, OnlyFoldersLeftAloneForADayAreRemovedAndNothingElse) {
  const struct {
    const char* what;
    hours age;
    bool removed;
  } cases[] = {
      {"handed over just now", hours(0), false},
      {"handed over 23 hours ago, its installer's window still open", hours(23), false},
      {"left 25 hours ago", hours(25), true},
      {"left a year ago", hours(24 * 365), true},
      {"dated two hours ahead of the clock", hours(-2), false},
  };
  std::vector<std::filesystem::path> folders;
  for (const auto& c : cases) {
    const auto folder = platform::make_private_temp_dir(kInstallerFolderPrefix);
    ASSERT_TRUE(folder) << folder.error();
    test::write_file(*folder / "kovalt-launcher-update.exe", "installer");
    test::set_last_write(*folder, ago(c.age));
    folders.push_back(*folder);
  }
  const auto note = in_temp(std::string(kInstallerFolderPrefix) + "note");
  test::write_file(note, "a file of that name, not a folder");
  test::set_last_write(note, ago(hours(48)));
  test::write_file(in_temp("other/file"), "another program's");
  test::set_last_write(in_temp("other"), ago(hours(48)));

  platform::remove_private_temp_dirs(kInstallerFolderPrefix, kInstallerFolderKeptFor);
  for (std::size_t i = 0; i < folders.size(); ++i)
    EXPECT_EQ(!std::filesystem::exists(folders[i]), cases[i].removed) << cases[i].what;
  EXPECT_EQ(test::read_file(note), "a file of that name, not a folder");
  EXPECT_EQ(test::read_file(in_temp("other/file")), "another program's");
}

// Under the installers' name, a link is not the launcher's folder: it stays, and so does what it leads to.
TEST_F(InstallerFolder, ALinkIsNeitherFollowedNorRemoved) {
  const auto players = home_ / "player";
  test::write_file(players / "save.txt", "the player's");
  test::set_last_write(players, ago(hours(24 * 30)));
  const auto link = in_temp(std::string(kInstallerFolderPrefix) + "link");
  if (!test::make_folder_link(players, link)) GTEST_SKIP() << "no link can be made here";

  platform::remove_private_temp_dirs(kInstallerFolderPrefix, kInstallerFolderKeptFor);
  EXPECT_EQ(test::read_file(players / "save.txt"), "the player's");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

#ifndef _WIN32
// The temporary folder is shared with other accounts: what another account made there under the installers'
// name is not the launcher's.
TEST_F(InstallerFolder, AnotherAccountsFolderStays) {
  const auto others = in_temp(std::string(kInstallerFolderPrefix) + "other");
  test::write_file(others / "file", "another account's");
  if (chown(others.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only an administrator can give a folder away";
  test::set_last_write(others, ago(hours(24 * 30)));

  platform::remove_private_temp_dirs(kInstallerFolderPrefix, kInstallerFolderKeptFor);
  EXPECT_EQ(test::read_file(others / "file"), "another account's");
}
#endif

}  // namespace
}  // namespace kovalt

#include "platform/private_temp_dir.h"
#include "update/installer_folder.h"
#include "update/update_fixture.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

class InstallerFolder : public test::UpdateEnvTest {
 protected:
  InstallerFolder() : UpdateEnvTest("") {}
};

// A launcher that an update started removes the folders that earlier updates' installers were written to;
// everything else in the temporary folder stays.
TEST_F(InstallerFolder, EarlierInstallersFoldersAreRemovedAndNothingElse) {
  for (int i = 0; i < 2; ++i) {
    const auto folder = platform::make_private_temp_dir(kInstallerFolderPrefix);
    ASSERT_TRUE(folder) << folder.error();
    test::write_file(*folder / "kovalt-launcher-update.exe", "installer");
  }
  const auto note = home_ / "tmp" / (std::string(kInstallerFolderPrefix) + "note");
  test::write_file(note, "a file of that name, not a folder");
  test::write_file(home_ / "tmp" / "other" / "file", "another program's");
  ASSERT_EQ(update_folders().size(), 3u);

  platform::remove_private_temp_dirs(kInstallerFolderPrefix);
  EXPECT_EQ(update_folders(), std::vector<std::filesystem::path>{note});
  EXPECT_EQ(test::read_file(home_ / "tmp" / "other" / "file"), "another program's");
}

}  // namespace
}  // namespace kovalt

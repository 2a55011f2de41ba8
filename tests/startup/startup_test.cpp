// The launcher executable's start-up failure path: without a display it cannot make its window, and
// without a data folder it does not start; it ends with exit code 101 and a message.
#include "support/account_without_entry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

namespace kovalt {
namespace {

TEST(Startup, WithoutADisplayTheLauncherExitsWith101) {
  test::TempDir home;
  const auto log = home / "stderr.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path().string() + "' '" +
                              KOVALT_LAUNCHER_PATH + "' 2>'" + log.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_NE(test::read_file(log).find("error while running the application"), std::string::npos);
}

// An account that has no home folder of any kind: the launcher puts none of the player's files below the
// working folder, which that account may write, but ends with 101 and says why.
TEST(Startup, WithoutAnyHomeTheLauncherExitsWith101AndSaysWhy) {
  test::TempDir dir;
  const auto working = dir / "working";
  std::filesystem::create_directories(working);
  std::filesystem::permissions(working, std::filesystem::perms::all);
  const auto log = dir / "stderr.txt";
  const std::string account = std::to_string(test::AccountWithoutEntry::unknown_user_id());
  for (const std::string home : {"", "home"}) {
    const std::string command = "cd '" + working.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME " +
                                "HOME='" + home + "' setpriv --reuid=" + account + " --regid=" + account +
                                " --clear-groups '" + KOVALT_LAUNCHER_PATH + "' 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "HOME=" << home;
    EXPECT_EQ(WEXITSTATUS(status), 101) << "HOME=" << home;
    const std::string message = test::read_file(log);
    EXPECT_NE(message.find("Лаунчеру негде хранить свои данные"), std::string::npos)
        << "HOME=" << home << ": " << message;
    EXPECT_TRUE(std::filesystem::is_empty(working)) << "HOME=" << home;
  }
}

}  // namespace
}  // namespace kovalt

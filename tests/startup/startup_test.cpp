// The launcher executable's start-up failure path: without a display it cannot make its window and
// ends with exit code 101 and a message.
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

}  // namespace
}  // namespace kovalt

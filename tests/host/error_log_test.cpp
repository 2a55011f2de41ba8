#include "host/error_log.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace kovalt {
namespace {

class ErrorLogTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedEnv home{"HOME", (dir / "home").string()};
  test::ScopedAppDataDir app_data{dir / "share"};
  std::filesystem::path log = dir / "share" / "com.kovaltorska.launcher" / "error.log";
};

TEST_F(ErrorLogTest, AppendsOneTimedLinePerCallAndCreatesTheFolder) {
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  log_error("manifest", "HTTP 503");
  log_error("update check", "first\nsecond");
  // A storage name from the manifest that tries to start a line of its own.
  log_error("a.pbo\r\n1700000000 manifest", "404 Not Found\t\x1b[2J\x7f");
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();

  const std::string text = test::read_file(log);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match,
                                std::regex(R"((\d+) manifest: HTTP 503\n(\d+) update check: first\\nsecond\n)"
                                           R"((\d+) a\.pbo\\r\\n1700000000 manifest: 404 Not Found\t\\x1b\[2J\\x7f\n)")))
      << text;
  for (int i : {1, 2, 3}) {
    EXPECT_GE(std::stoll(match[i]), before);
    EXPECT_LE(std::stoll(match[i]), after);
  }
}

TEST_F(ErrorLogTest, KeepsEarlierLines) {
  test::write_file(log, "1 old: line\n");
  log_error("x", "y");
  EXPECT_TRUE(test::read_file(log).starts_with("1 old: line\n"));
  EXPECT_TRUE(test::read_file(log).ends_with(" x: y\n"));
}

#ifndef _WIN32  // the XDG rules; on Windows the log follows APPDATA alone
TEST_F(ErrorLogTest, FallsBackToTheHomeDataFolder) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  log_error("ctx", "err");
  EXPECT_TRUE(test::read_file(dir / "home" / ".local" / "share" / "com.kovaltorska.launcher" / "error.log")
                  .ends_with(" ctx: err\n"));
}

TEST_F(ErrorLogTest, WithoutUserFolderVariablesNothingIsWritten) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv no_home("HOME", std::nullopt);
  log_error("ctx", "err");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
#else
TEST_F(ErrorLogTest, WithoutAppDataNothingIsWritten) {
  test::ScopedEnv no_appdata("APPDATA", std::nullopt);
  log_error("ctx", "err");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "share"));
}
#endif

TEST_F(ErrorLogTest, UnusableFolderIsSilent) {
  test::write_file(dir / "share" / "com.kovaltorska.launcher", "a file in the folder's place");
  log_error("ctx", "err");  // neither throws nor writes elsewhere
  EXPECT_EQ(test::read_file(dir / "share" / "com.kovaltorska.launcher"), "a file in the folder's place");
}

}  // namespace
}  // namespace kovalt

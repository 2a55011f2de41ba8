// The switch with which the installer starts the launcher again after an update that did not go in.
#include "update/failed_update.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(LauncherArguments, TheSwitchIsReadOnlyFirstAndNeverPassedOn) {
  struct Case {
    const char* arguments;
    std::optional<std::string> failed;
    const char* passed_on;
  } cases[] = {
      {"", std::nullopt, ""},
      {"--profile \"Два слова\"", std::nullopt, "--profile \"Два слова\""},
      {"--update-failed=0.2.2", "0.2.2", ""},
      {"--update-failed=0.2.2 --profile \"Два слова\"", "0.2.2", "--profile \"Два слова\""},
      {"--update-failed=1.0.0-rc.1\t --x", "1.0.0-rc.1", "--x"},
      // Only the installer puts it, and only first: elsewhere it is the player's own argument.
      {"--x --update-failed=0.2.2", std::nullopt, "--x --update-failed=0.2.2"},
      {"--update-failed=soon --x", std::nullopt, "--update-failed=soon --x"},
      {"--update-failed= --x", std::nullopt, "--update-failed= --x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto read = read_launcher_arguments(c.arguments);
    EXPECT_EQ(read.failed_update ? std::optional(read.failed_update->text()) : std::nullopt, c.failed);
    EXPECT_EQ(read.passed_on, c.passed_on);
  }
}

}  // namespace
}  // namespace kovalt

// The switches with which the installer starts the launcher again after an update that did not go in.
#include "update/failed_update.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

// Each case gives the argument line the launcher got, the version and step the installer is
// expected to have named, and the text expected to be passed on as the player's own arguments.
TEST(LauncherArguments, TheSwitchesAreReadOnlyFirstAndNeverPassedOn) {
  struct Case {
    const char* arguments;
    // Empty unless the line starts with a well-formed --update-failed=version switch. A version
    // that does not parse, such as "soon" or an empty one, leaves it empty, and the switch stays
    // in the passed-on text.
    std::optional<std::string> failed;
    // The step is read only from --update-failed-because placed directly after the version switch.
    // Anywhere else it is passed on as it stands.
    const char* step;
    const char* passed_on;
  } cases[] = {
      {"", std::nullopt, "", ""},
      {"--profile \"Два слова\"", std::nullopt, "", "--profile \"Два слова\""},
      {"--update-failed=0.2.2", "0.2.2", "", ""},
      {"--update-failed=0.2.2 --profile \"Два слова\"", "0.2.2", "", "--profile \"Два слова\""},
      {"--update-failed=1.0.0-rc.1\t --x", "1.0.0-rc.1", "", "--x"},
      {"--update-failed=0.2.2 --update-failed-because=launcher-running", "0.2.2", "launcher-running", ""},
      {"--update-failed=0.2.2 --update-failed-because=files-not-written\t--profile \"Два слова\"", "0.2.2",
       "files-not-written", "--profile \"Два слова\""},
      // Only the installer puts them, and only first: elsewhere they are the player's own arguments.
      {"--x --update-failed=0.2.2", std::nullopt, "", "--x --update-failed=0.2.2"},
      {"--update-failed=soon --x", std::nullopt, "", "--update-failed=soon --x"},
      {"--update-failed= --x", std::nullopt, "", "--update-failed= --x"},
      {"--update-failed-because=launcher-running --x", std::nullopt, "",
       "--update-failed-because=launcher-running --x"},
      {"--update-failed=0.2.2 --x --update-failed-because=launcher-running", "0.2.2", "",
       "--x --update-failed-because=launcher-running"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto read = read_launcher_arguments(c.arguments);
    // Compared through the version's text, so 1.0.0-rc.1 shows the version parsed and given back
    // unchanged.
    EXPECT_EQ(read.failed_update ? std::optional(read.failed_update->version.text()) : std::nullopt, c.failed);
    EXPECT_EQ(read.failed_update ? read.failed_update->step : "", c.step);
    // The passed-on text starts after the switches that were read and the whitespace after them,
    // tabs included, as in the case whose rest is only --x.
    EXPECT_EQ(read.passed_on, c.passed_on);
  }
}

// The error log says what the installer named; an installer that named nothing is not said to have failed
// at any one step.
TEST(FailedUpdate, TheLogSaysWhatTheInstallerNamed) {
  // Each case pairs an argument line with the sentence the error log is expected to carry.
  struct Case {
    const char* arguments;
    const char* description;
  } cases[] = {
      {"--update-failed=0.2.3 --update-failed-because=foreign-files",
       "the installer of 0.2.3 found another program's files in the launcher's folder"},
      {"--update-failed=0.2.3 --update-failed-because=folder-not-writable",
       "the installer of 0.2.3 could not write into the launcher's folder"},
      {"--update-failed=0.2.3 --update-failed-because=launcher-running",
       "the installer of 0.2.3 found the launcher still running"},
      {"--update-failed=0.2.3 --update-failed-because=files-not-written",
       "the installer of 0.2.3 could not write the new launcher's files"},
      {"--update-failed=0.2.3 --update-failed-because=files-not-replaced",
       "the installer of 0.2.3 could not replace the launcher's files"},
      {"--update-failed=0.2.3 --update-failed-because=disk-on-fire",
       "the installer of 0.2.3 failed at the step \"disk-on-fire\""},
      {"--update-failed=0.2.3", "the installer of 0.2.3 did not install it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto read = read_launcher_arguments(c.arguments);
    // Every case starts with a valid version switch, so a failed update is always read; without
    // one, the test stops before description() is called.
    ASSERT_TRUE(read.failed_update);
    // Known step names get their own sentence, an unknown step is quoted as given, and with no
    // step the sentence names only the version.
    EXPECT_EQ(read.failed_update->description(), c.description);
  }
}

}  // namespace
}  // namespace kovalt

// What the launcher hands to other programs of the system: the clipboard text to clip.exe and a
// downloaded installer to the Windows shell. On Linux the desktop does both; the host's tests cover it.
#ifdef _WIN32

#include "platform/clipboard.h"
#include "platform/executable_path.h"
#include "platform/installer_start.h"
#include "platform/os_error.h"
#include "platform/stand_in.h"
#include "platform/utf8_path.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/installer_kind.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

TEST(CopyToClipboard, FeedsClipExeTheTextAloneOnItsInput) {
  // clip.exe is the system's: a stand-in beside the test program takes its place.
  const auto own = platform::executable_path();
  ASSERT_TRUE(own.ok()) << own.error();
  const fs::path clip = own->parent_path() / "clip.exe";
  fs::copy_file(test::stand_in_program(), clip, fs::copy_options::overwrite_existing);
  test::TempDir dir;
  const auto record = dir / "record.txt";
  test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
  test::ScopedEnv reading("KOVALT_STAND_IN_INPUT", "1");
  test::RecordingApp app;
  const auto copied = platform::copy_to_clipboard(app, "76561198000000001");
  fs::remove(clip);
  ASSERT_TRUE(copied.ok()) << copied.error();
  const auto lines = test::recorded_lines(record);
  EXPECT_EQ(test::recorded(lines, "input"), std::vector<std::string>{"76561198000000001"});
  EXPECT_TRUE(test::recorded(lines, "arg").empty());
}

TEST(StartInstaller, TheShellStartsTheInstallerWithTheNsisParametersLastAndUnquoted) {
  test::TempDir dir;
  const fs::path installer = dir.path() / platform::path_from_utf8("обновление лаунчера.exe");
  fs::copy_file(test::stand_in_program(), installer);
  const auto record = dir / "record.txt";
  test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
  test::RecordingApp app;
  const auto command = installer_command(InstallerKind::nsis, installer,
                                         {.install_mode = "quiet",
                                          .extra_args = {"/D=C:\\Users\\Иван\\Kovalt Orska"},
                                          .system_root = std::nullopt});
  const auto started = platform::start_installer(app, command);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto line = test::recorded(test::recorded_lines(record), "line");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_TRUE(line[0].ends_with(" /S /UPDATE /D=C:\\Users\\Иван\\Kovalt Orska")) << line[0];
}

TEST(StartInstaller, AFileTheShellCannotFindGivesTheSystemsText) {
  test::TempDir dir;
  test::RecordingApp app;
  const auto started = platform::start_installer(app, {dir / "missing.exe", "/S"});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), platform::os_error_text(2));  // ERROR_FILE_NOT_FOUND
}

}  // namespace
}  // namespace kovalt

#endif

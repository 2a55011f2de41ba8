// What the launcher hands to other programs of the system: the clipboard text to clip.exe and a
// downloaded installer to the Windows shell. On Linux the desktop does both; the host's tests cover it.
#ifdef _WIN32

#include "platform/clipboard.h"
#include "platform/installer_start.h"
#include "platform/os_error.h"
#include "platform/url_opener.h"
#include "platform/utf8_path.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "update/installer_kind.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

TEST(CopyToClipboard, FeedsClipExeTheTextAloneOnItsInput) {
  // clip.exe is the system's: in these tests' wine prefix the stand-in is clip.exe in the system folder.
  test::TempDir dir;
  const auto record = dir / "record.txt";
  test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
  test::ScopedEnv reading("KOVALT_STAND_IN_INPUT", "1");
  test::RecordingApp app;
  const auto copied = platform::copy_to_clipboard(app, "76561198000000001");
  ASSERT_TRUE(copied.ok()) << copied.error();
  const auto recorded = test::read_record(record);
  EXPECT_EQ(recorded.input, "76561198000000001");
  EXPECT_TRUE(recorded.args.empty());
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
                                          .system_root = std::nullopt,
                                          .relaunch_arguments = std::nullopt});
  const auto started = platform::start_installer(app, command);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto line = test::read_record(record).line.value_or("");
  EXPECT_TRUE(line.ends_with(" /S /UPDATE /D=C:\\Users\\Иван\\Kovalt Orska")) << line;
}

TEST(StartInstaller, AFileTheShellCannotFindGivesTheSystemsText) {
  test::TempDir dir;
  test::RecordingApp app;
  const auto started = platform::start_installer(app, {dir / "missing.exe", "/S"});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), platform::os_error_text(2));  // ERROR_FILE_NOT_FOUND
}

// A player without Steam has nothing that opens steam:// links; the text names what could not be opened.
TEST(ShellHandOver, WithoutAnAssociatedProgramTheTextNamesTheLinkOrTheInstaller) {
  test::TempDir dir;
  test::write_file(dir / "setup.kovalt-unknown", "MZ");
  test::RecordingApp app;
  const auto link = platform::open_url(app, "steam://url/CommunityFilePage/123");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), "no application is associated with the link");
  const auto installer = platform::start_installer(app, {dir / "setup.kovalt-unknown", "/S"});
  ASSERT_FALSE(installer.ok());
  EXPECT_EQ(installer.error(), "no application is associated with the installer");
}

}  // namespace
}  // namespace kovalt

#endif

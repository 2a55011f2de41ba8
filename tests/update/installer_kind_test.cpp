/*
 * Checks how a downloaded update is recognised: by its first bytes, among the installer kinds
 * allowed on the named system, with zip archives opened to find their first .exe or .msi entry. It
 * also checks that a zip entry over the size limit is refused. Last, it checks which program and
 * parameters each installer kind is started with, for each install mode and relaunch choice.
 */
#include "update/installer_kind.h"

#include "update/update_fixture.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using test::zip_of;

TEST(InstallerKind, ToldByFirstBytesAmongTheSystemsKinds) {
  const std::string nsis = "MZ\x90\x00" + std::string(3000, 'n');
  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(3000, 'm');
  // A deb package is an ar archive whose first member is debian-binary; the ar case without that
  // member is refused.
  const std::string deb = "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";
  const std::string readme = "Запустите установщик.\n";
  // Stored without compression, so the filler appears as plain bytes in the archive and the next
  // line can find it.
  std::string damaged = zip_of({{"setup.exe", nsis, false}});
  damaged[damaged.find("nnnn")] = 'x';  // the stored bytes no longer match their CRC-32
  const std::string invalid = "invalid updater binary format";
  struct Case {
    const char* what;
    std::string bytes;
    const char* os;
    std::optional<InstallerKind> kind;
    // Holds the installer bytes expected back on success, or the exact error text expected on
    // failure.
    std::string installer_or_error;
  } cases[] = {
      {"executable", nsis, "windows", InstallerKind::nsis, nsis},
      {"msi", msi, "windows", InstallerKind::msi, msi},
      {"deb", deb, "linux", InstallerKind::deb, deb},
      {"deb on windows", deb, "windows", std::nullopt, invalid},
      {"executable on linux", nsis, "linux", std::nullopt, invalid},
      {"ar archive without debian-binary", "!<arch>\nother-member    ", "linux", std::nullopt, invalid},
      {"script", "#!/bin/sh\n", "linux", std::nullopt, invalid},
      {"nothing", "", "linux", std::nullopt, invalid},
      {"zip: deflated executable in a folder", zip_of({{"readme.txt", readme}, {"KOVALT ORSKA/setup.exe", nsis}}),
       "windows", InstallerKind::nsis, nsis},
      {"zip: stored msi", zip_of({{"launcher.msi", msi, false}}), "windows", InstallerKind::msi, msi},
      {"zip: extension in capitals", zip_of({{"SETUP.EXE", nsis}}), "windows", InstallerKind::nsis, nsis},
      {"zip: the first installer of several", zip_of({{"a.msi", msi}, {"b.exe", nsis}}), "windows",
       InstallerKind::msi, msi},
      {"zip: no installer", zip_of({{"readme.txt", readme}}), "windows", std::nullopt,
       "the zip archive holds no .exe or .msi installer"},
      {"zip: empty archive", zip_of({}), "windows", std::nullopt, "the zip archive holds no .exe or .msi installer"},
      {"zip: .exe that is no executable", zip_of({{"setup.exe", readme}}), "windows", std::nullopt, invalid},
      {"zip: stored bytes changed", damaged, "windows", std::nullopt, "the zip archive is damaged"},
      {"zip: cut short", "PK\x03\x04", "windows", std::nullopt, "the zip archive is damaged"},
      {"zip on linux", zip_of({{"setup.exe", nsis}}), "linux", std::nullopt, invalid},
  };
  for (const auto& c : cases) {
    // The limit of 1 << 20 bytes (1 MiB) is far above every entry here, so it refuses none of
    // them.
    const auto installer = installer_in(c.bytes, c.os, 1 << 20);
    if (c.kind) {
      ASSERT_TRUE(installer) << c.what << ": " << installer.error();
      EXPECT_EQ(installer->kind, *c.kind) << c.what;
      // For a zip, the bytes returned are the chosen entry's unpacked contents, not the archive.
      EXPECT_EQ(installer->bytes, c.installer_or_error) << c.what;
    } else {
      ASSERT_FALSE(installer) << c.what;
      EXPECT_EQ(installer.error(), c.installer_or_error) << c.what;
    }
  }
}

TEST(InstallerKind, ZipEntryLargerThanTheLimitIsRefused) {
  const std::string nsis = "MZ" + std::string(4096, '\0');
  const auto archive = zip_of({{"setup.exe", nsis}});
  // With the limit equal to the entry's size the entry is accepted; one byte less refuses it, so
  // the limit itself is allowed.
  ASSERT_TRUE(installer_in(archive, "windows", nsis.size()));
  const auto refused = installer_in(archive, "windows", nsis.size() - 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the zip entry setup.exe is too large");
}

TEST(InstallerKind, CommandLinesOfEachKind) {
  const std::filesystem::path file = "/tmp/kovalt-update-abc/kovalt-launcher-update";
  const std::vector<std::string> folder = {"/D=C:\\Games\\Launcher"};
  const std::string package = "/i \"" + file.string() + "\"";
  const std::optional<std::string> none;
  const std::optional<std::string> no_arguments = "";
  const std::optional<std::string> arguments = "--profile \"Два слова\"";
  const std::string quoted_for_msi = "LAUNCHAPPARGS=\"--profile \"\"Два слова\"\"\"";  // its quotes doubled
  struct Case {
    InstallerKind kind;
    const char* mode;
    // An empty string still means start again: for nsis it adds /R (except in basicUi mode) and
    // /ARGS, and for msi it sets AUTOLAUNCHAPP with an empty LAUNCHAPPARGS. nullopt adds neither.
    std::optional<std::string> relaunch;
    // When a system root is given, msiexec is started by its full path under System32; without
    // one, by its bare name.
    std::optional<std::filesystem::path> system_root;
    std::filesystem::path program;
    // For nsis and deb the program is the installer file itself; msi instead passes the file,
    // quoted, after /i to msiexec.
    std::string parameters;
  } cases[] = {
      {InstallerKind::nsis, "quiet", none, std::nullopt, file, "/S /UPDATE /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "passive", none, std::nullopt, file, "/P /UPDATE /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "basicUi", none, std::nullopt, file, "/UPDATE /D=C:\\Games\\Launcher"},
      // Started again: /R, then the arguments after /ARGS, and the folder still last.
      {InstallerKind::nsis, "quiet", no_arguments, std::nullopt, file, "/S /UPDATE /R /ARGS /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "passive", arguments, std::nullopt, file,
       "/P /UPDATE /R /ARGS --profile \"Два слова\" /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "basicUi", arguments, std::nullopt, file,
       "/UPDATE /ARGS --profile \"Два слова\" /D=C:\\Games\\Launcher"},
      {InstallerKind::msi, "quiet", none, std::filesystem::path("C:/Windows"),
       std::filesystem::path("C:/Windows/System32/msiexec.exe"),
       package + " /quiet /promptrestart /D=C:\\Games\\Launcher"},
      {InstallerKind::msi, "basicUi", none, std::nullopt, "msiexec.exe",
       package + " /qb+ /promptrestart /D=C:\\Games\\Launcher"},
      {InstallerKind::msi, "quiet", arguments, std::nullopt, "msiexec.exe",
       package + " /quiet /promptrestart /D=C:\\Games\\Launcher AUTOLAUNCHAPP=True " + quoted_for_msi},
      {InstallerKind::msi, "quiet", no_arguments, std::nullopt, "msiexec.exe",
       package + " /quiet /promptrestart /D=C:\\Games\\Launcher AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
      {InstallerKind::deb, "quiet", arguments, std::nullopt, file, ""},
  };
  for (const auto& c : cases) {
    const auto command = installer_command(
        c.kind, file,
        {.install_mode = c.mode, .extra_args = folder, .system_root = c.system_root, .relaunch_arguments = c.relaunch});
    EXPECT_EQ(command.program, c.program) << c.parameters;
    // A deb gets empty parameters whatever the mode or relaunch choice.
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

}  // namespace
}  // namespace kovalt

#include "update/installer_kind.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(InstallerKind, ToldByFirstBytesAmongTheSystemsKinds) {
  const std::string msi("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  const std::string deb = "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";
  struct Case {
    std::string bytes;
    const char* os;
    std::optional<InstallerKind> kind;
  } cases[] = {
      {"MZ\x90\x00", "windows", InstallerKind::nsis},
      {msi, "windows", InstallerKind::msi},
      {deb, "linux", InstallerKind::deb},
      {deb, "windows", std::nullopt},
      {"MZ\x90\x00", "linux", std::nullopt},
      {"!<arch>\nother-member    ", "linux", std::nullopt},  // an ar archive but no Debian package
      {"PK\x03\x04", "windows", std::nullopt},  // archives are not unpacked
      {"#!/bin/sh\n", "linux", std::nullopt},
      {"", "linux", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_kind(c.bytes, c.os), c.kind) << c.os << " " << c.bytes;
}

TEST(InstallerKind, CommandLinesOfEachKind) {
  const std::filesystem::path file = "/tmp/kovalt-update-abc/kovalt-launcher-update";
  const std::vector<std::string> folder = {"/D=C:\\Games\\Launcher"};
  struct Case {
    InstallerKind kind;
    const char* mode;
    std::optional<std::filesystem::path> system_root;
    std::filesystem::path program;
    std::string parameters;
  } cases[] = {
      {InstallerKind::nsis, "quiet", std::nullopt, file, "/S /UPDATE /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "passive", std::nullopt, file, "/P /UPDATE /D=C:\\Games\\Launcher"},
      {InstallerKind::nsis, "basicUi", std::nullopt, file, "/UPDATE /D=C:\\Games\\Launcher"},
      {InstallerKind::msi, "quiet", std::filesystem::path("C:/Windows"), std::filesystem::path("C:/Windows/System32/msiexec.exe"),
       "/i \"" + file.string() + "\" /quiet /promptrestart /D=C:\\Games\\Launcher"},
      {InstallerKind::msi, "basicUi", std::nullopt, "msiexec.exe",
       "/i \"" + file.string() + "\" /qb+ /promptrestart /D=C:\\Games\\Launcher"},
      {InstallerKind::deb, "quiet", std::nullopt, file, ""},
  };
  for (const auto& c : cases) {
    const auto command = installer_command(c.kind, file, {.install_mode = c.mode, .extra_args = folder,
                                                          .system_root = c.system_root});
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

}  // namespace
}  // namespace kovalt

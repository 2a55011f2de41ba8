/*
 * Tests steam_dir, steam_active_user and is_process_running. The registry tests set values through
 * a TestRegistry under a temporary home. steam_dir takes the current user's SteamPath when it
 * names an existing folder, else a machine-wide InstallPath. steam_active_user reads ActiveUser as
 * an unsigned 32-bit number. The process checks start a named process and match its name
 * regardless of case.
 */
#include "host/steam.h"

#include "support/named_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace kovalt {
namespace {

using platform::RegistryHive;

// Relative to a hive; the machine-wide tests spell their own keys.
constexpr const char* kSteamKey = "Software\\Valve\\Steam";

// Steam's registry values, written by each test (on Linux into the registry.vdf of a home of its own).
class SteamRegistryTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Declared after dir so the temporary folder exists before HOME and the registry are set up
  // inside it.
  test::ScopedEnv home{"HOME", (dir / "home").string()};
  test::TestRegistry registry{dir / "home"};
};

TEST_F(SteamRegistryTest, SteamFolderFromTheCurrentUsersSteamPath) {
  std::filesystem::create_directories(dir / "Steam Root");
  // An unrelated value in the same key doesn't disturb the lookup.
  registry.set_string(RegistryHive::current_user, kSteamKey, "language", "russian");
  registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "Steam Root").string());
  EXPECT_EQ(steam_dir(), dir / "Steam Root");
}

// Steam writes its own path with forward slashes; the machine-wide path is taken as stored.
TEST_F(SteamRegistryTest, SlashesOfTheUsersSteamPathBecomeTheSystemsSeparators) {
  std::filesystem::create_directories(dir / "Steam Root");
  registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "Steam Root").generic_string());
  // Forward slashes in the user's path come back as the system's preferred separators.
  EXPECT_EQ(steam_dir().value().string(), (dir / "Steam Root").make_preferred().string());

  registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "gone").generic_string());
  registry.set_string(RegistryHive::local_machine, "SOFTWARE\\Valve\\Steam", "InstallPath",
                      (dir / "Steam Root").generic_string());
  // The user's path names a missing folder, so the machine-wide value is used and returned with
  // its slashes as stored.
  EXPECT_EQ(steam_dir().value().string(), (dir / "Steam Root").generic_string());
}

TEST_F(SteamRegistryTest, NoSteamWhenThePathIsGoneOrMissing) {
  test::write_file(dir / "a file", "");
  const struct {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"folder no longer exists",
       [&] { registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "gone").string()); }},
      {"path names a file",
       [&] { registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "a file").string()); }},
      {"no SteamPath value", [&] { registry.set_string(RegistryHive::current_user, kSteamKey, "language", "russian"); }},
      {"SteamPath is a number", [&] { registry.set_dword(RegistryHive::current_user, kSteamKey, "SteamPath", 7); }},
  };
  for (const auto& c : cases) {
    // Cleared per case so a value written for an earlier case can't satisfy a later one.
    registry.clear();
    c.write();
    EXPECT_EQ(steam_dir(), std::nullopt) << c.what;
  }
}

TEST_F(SteamRegistryTest, MachineWideInstallPathWhenTheUserPathFails) {
  std::filesystem::create_directories(dir / "machine steam");
  registry.set_string(RegistryHive::current_user, kSteamKey, "SteamPath", (dir / "gone").string());
  // The WOW6432Node key is consulted as well as the plain one.
  registry.set_string(RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath",
                      (dir / "machine steam").string());
  EXPECT_EQ(steam_dir(), dir / "machine steam");
}

TEST_F(SteamRegistryTest, ActiveUserIsReadAsA32BitNumberInEitherByteOrder) {
  const std::string key = std::string(kSteamKey) + "\\ActiveProcess";
  EXPECT_EQ(steam_active_user(), std::nullopt) << "no value";
  for (const bool big_endian : {false, true}) {
    // Zero and the largest value test the range ends. 0x01020304 has four distinct bytes, so a
    // wrong byte order would show as another number.
    for (const std::uint32_t stored : {12345u, 0u, 4294967295u, 0x01020304u}) {
      registry.set_dword(RegistryHive::current_user, key, "ActiveUser", stored, big_endian);
      EXPECT_EQ(steam_active_user(), stored) << (big_endian ? "big-endian " : "") << stored;
    }
  }
#ifdef _WIN32  // a number kept as text is another type in the Windows registry
  // On Windows a string-typed value gives nothing, even with digits.
  registry.set_string(RegistryHive::current_user, key, "ActiveUser", "12345");
  EXPECT_EQ(steam_active_user(), std::nullopt);
#endif
}

#ifndef _WIN32  // the registry.vdf file in which Steam for Linux keeps these values
class SteamRegistryFileTest : public SteamRegistryTest {
 protected:
  // Wraps the given text in the quoted, tab-indented Registry, HKCU, Software, Valve and Steam
  // blocks.
  void write_registry(const std::string& steam_block) {
    test::write_file(dir / "home" / ".steam" / "registry.vdf",
                     "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
                     "\t\t\t\t\"Steam\"\n\t\t\t\t{\n" +
                         steam_block + "\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  }
};

TEST_F(SteamRegistryFileTest, KeyAndValueNamesIgnoreCase) {
  std::filesystem::create_directories(dir / "steam");
  // Unquoted lowercase names on one line still find SteamPath.
  test::write_file(dir / "home" / ".steam" / "registry.vdf",
                   "registry { hkcu { software { valve { steam { steampath \"" + (dir / "steam").string() +
                       "\" } } } } }");
  EXPECT_EQ(steam_dir(), dir / "steam");
}

TEST_F(SteamRegistryFileTest, NoSteamWhenSteamPathIsABlock) {
  // A block where a string is expected gives no folder.
  write_registry("\"SteamPath\" { }");
  EXPECT_EQ(steam_dir(), std::nullopt);
}

TEST_F(SteamRegistryFileTest, NoSteamWithoutOrWithABrokenRegistryFile) {
  // First with no registry file at all.
  EXPECT_EQ(steam_dir(), std::nullopt);
  std::filesystem::create_directories(dir / "steam");
  test::write_file(dir / "home" / ".steam" / "registry.vdf",
                   "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
                       (dir / "steam").string() + "\"");  // unclosed blocks
  // The value is present, but the unclosed blocks make the whole file count as broken.
  EXPECT_EQ(steam_dir(), std::nullopt);
}

TEST_F(SteamRegistryFileTest, ActiveUserTextIsReadAsA32BitNumber) {
  // Only decimal digits that fit in 32 bits pass: 4294967295 does, while 4294967296, "-1", "12a"
  // and "" give nothing.
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"\"12345\"", 12345u}, {"\"0\"", 0u},           {"\"4294967295\"", 4294967295u},
      {"\"4294967296\"", std::nullopt}, {"\"-1\"", std::nullopt}, {"\"12a\"", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const auto& [stored, expected] : cases) {
    // A sibling "pid" entry shows other values in the block are passed over.
    write_registry("\"ActiveProcess\"\n{\n\"pid\" \"77\"\n\"ActiveUser\" " + stored + "\n}");
    EXPECT_EQ(steam_active_user(), expected) << stored;
  }
  write_registry("\"ActiveProcess\" { }");
  EXPECT_EQ(steam_active_user(), std::nullopt);
}
#endif

TEST(ProcessCheck, FindsARunningProgramByNameIgnoringCase) {
  test::TempDir dir;
  // The process ID makes the name unique to this run.
  const std::string name = "kt" + std::to_string(::getpid()) + "_X64.exe";
  EXPECT_FALSE(is_process_running(name));
  {
    test::NamedProcess running(dir.path(), name);
    EXPECT_TRUE(is_process_running(name));
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(is_process_running(lower));
    // The whole name must match; dropping its first character gives no match.
    EXPECT_FALSE(is_process_running(name.substr(1))) << "a part of the name is no match";
  }
  // Out of the block, the process is gone and no longer found.
  EXPECT_FALSE(is_process_running(name));
}

TEST(ProcessCheck, NamesLongerThanTheKernelsCopyMatchByTheFirstArgument) {
  test::TempDir dir;
  // The name runs far beyond the short name Linux keeps for a process, so a match can't come from
  // that copy alone.
  const std::string name = "kovalt-long-process-name-" + std::to_string(::getpid()) + ".exe";
  test::NamedProcess running(dir.path(), name);
  EXPECT_TRUE(is_process_running(name));
}

}  // namespace
}  // namespace kovalt

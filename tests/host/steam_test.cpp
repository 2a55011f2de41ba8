#include "host/steam.h"

#include "support/named_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kovalt {
namespace {

// A home folder whose ~/.steam/registry.vdf is written by the test.
class SteamRegistryTest : public ::testing::Test {
 protected:
  void write_registry(const std::string& steam_block) {
    test::write_file(dir / "home" / ".steam" / "registry.vdf",
                     "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
                     "\t\t\t\t\"Steam\"\n\t\t\t\t{\n" +
                         steam_block + "\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  }
  test::TempDir dir;
  test::ScopedEnv home{"HOME", (dir / "home").string()};
};

TEST_F(SteamRegistryTest, SteamFolderFromTheCurrentUsersSteamPath) {
  std::filesystem::create_directories(dir / "Steam Root");
  write_registry("\"language\" \"russian\"\n\"SteamPath\"\t\t\"" + (dir / "Steam Root").string() + "\"");
  EXPECT_EQ(steam_dir(), dir / "Steam Root");
}

TEST_F(SteamRegistryTest, KeyAndValueNamesIgnoreCase) {
  std::filesystem::create_directories(dir / "steam");
  test::write_file(dir / "home" / ".steam" / "registry.vdf",
                   "registry { hkcu { software { valve { steam { steampath \"" + (dir / "steam").string() +
                       "\" } } } } }");
  EXPECT_EQ(steam_dir(), dir / "steam");
}

TEST_F(SteamRegistryTest, NoSteamWhenThePathIsGoneOrMissing) {
  const std::pair<const char*, std::string> cases[] = {
      {"folder no longer exists", "\"SteamPath\" \"" + (dir / "gone").string() + "\""},
      {"path names a file", "\"SteamPath\" \"" + (dir / "home" / ".steam" / "registry.vdf").string() + "\""},
      {"no SteamPath value", "\"language\" \"russian\""},
      {"SteamPath is a block", "\"SteamPath\" { }"},
  };
  for (const auto& [what, block] : cases) {
    write_registry(block);
    EXPECT_EQ(steam_dir(), std::nullopt) << what;
  }
}

TEST_F(SteamRegistryTest, NoSteamWithoutOrWithABrokenRegistryFile) {
  EXPECT_EQ(steam_dir(), std::nullopt);
  std::filesystem::create_directories(dir / "steam");
  test::write_file(dir / "home" / ".steam" / "registry.vdf",
                   "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
                       (dir / "steam").string() + "\"");  // unclosed blocks
  EXPECT_EQ(steam_dir(), std::nullopt);
}

TEST_F(SteamRegistryTest, MachineWideInstallPathWhenTheUserPathFails) {
  std::filesystem::create_directories(dir / "machine steam");
  test::write_file(dir / "home" / ".steam" / "registry.vdf",
                   "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
                       (dir / "gone").string() +
                       "\" } } } }\n"
                       "\"HKLM\" { \"SOFTWARE\" { \"WOW6432Node\" { \"Valve\" { \"Steam\" { \"InstallPath\" \"" +
                       (dir / "machine steam").string() + "\" } } } } } }");
  EXPECT_EQ(steam_dir(), dir / "machine steam");
}

TEST_F(SteamRegistryTest, ActiveUserIsReadAsA32BitNumber) {
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"\"12345\"", 12345u}, {"\"0\"", 0u},           {"\"4294967295\"", 4294967295u},
      {"\"4294967296\"", std::nullopt}, {"\"-1\"", std::nullopt}, {"\"12a\"", std::nullopt},
      {"\"\"", std::nullopt},
  };
  for (const auto& [stored, expected] : cases) {
    write_registry("\"ActiveProcess\"\n{\n\"pid\" \"77\"\n\"ActiveUser\" " + stored + "\n}");
    EXPECT_EQ(steam_active_user(), expected) << stored;
  }
  write_registry("\"ActiveProcess\" { }");
  EXPECT_EQ(steam_active_user(), std::nullopt);
}

TEST(ProcessCheck, FindsARunningProgramByNameIgnoringCase) {
  test::TempDir dir;
  const std::string name = "kt" + std::to_string(::getpid()) + "_X64.exe";
  EXPECT_FALSE(is_process_running(name));
  {
    test::NamedProcess running(dir.path(), name);
    EXPECT_TRUE(is_process_running(name));
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(is_process_running(lower));
    EXPECT_FALSE(is_process_running(name.substr(1))) << "a part of the name is no match";
  }
  EXPECT_FALSE(is_process_running(name));
}

TEST(ProcessCheck, NamesLongerThanTheKernelsCopyMatchByTheFirstArgument) {
  test::TempDir dir;
  const std::string name = "kovalt-long-process-name-" + std::to_string(::getpid()) + ".exe";
  test::NamedProcess running(dir.path(), name);
  EXPECT_TRUE(is_process_running(name));
}

}  // namespace
}  // namespace kovalt

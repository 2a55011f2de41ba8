#include "host/game_folder.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(GameOk, WantsTheGamesExecutableAsAFile) {
  test::TempDir dir;
  test::write_file(dir / "game" / "DayZ_x64.exe", "");
  fs::create_directories(dir / "folder" / "DayZ_x64.exe");
  fs::create_directories(dir / "linked");
  fs::create_symlink(dir / "game" / "DayZ_x64.exe", dir / "linked" / "DayZ_x64.exe");
  fs::create_directories(dir / "dangling");
  fs::create_symlink(dir / "nowhere", dir / "dangling" / "DayZ_x64.exe");
  const std::pair<fs::path, bool> cases[] = {
      {dir / "game", true},      {(dir / "game").string() + "/", true}, {dir / "linked", true},
      {dir / "folder", false},   {dir / "dangling", false},             {dir / "missing", false},
      {"", false},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(game_ok(folder.string()).value(), expected) << folder;
}

// A fake Steam: the registry file under HOME, the Steam folder and libraries written by each test.
class FindDayzTest : public ::testing::Test {
 protected:
  void write_registry(const std::string& hkcu_steam, const std::string& hklm = "") {
    test::write_file(dir / "home" / ".steam" / "registry.vdf",
                     "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { " + hkcu_steam +
                         " } } } } " + hklm + " }");
  }
  void use_steam() { write_registry("\"SteamPath\" \"" + steam.string() + "\""); }
  void write_libraries(const std::string& body) {
    test::write_file(steam / "steamapps" / "libraryfolders.vdf", body);
  }
  static std::string library_entry(const std::string& key, const std::string& path) {
    return "\t\"" + key + "\"\n\t{\n\t\t\"path\"\t\t\"" + path + "\"\n\t\t\"label\"\t\t\"\"\n\t}\n";
  }
  fs::path install_game(const fs::path& library) {
    const auto folder = library / "steamapps" / "common" / "DayZ";
    test::write_file(folder / "DayZ_x64.exe", "");
    return folder;
  }

  test::TempDir dir;
  test::ScopedEnv home{"HOME", (dir / "home").string()};
  fs::path steam = dir / "steam";
};

TEST_F(FindDayzTest, GameInTheSecondLibrary) {
  use_steam();
  write_libraries("\"libraryfolders\"\n{\n" + library_entry("0", steam.string()) +
                  library_entry("1", (dir / "lib one").string()) + library_entry("2", (dir / "lib two").string()) +
                  "}\n");
  fs::create_directories(dir / "lib one");
  const auto game = install_game(dir / "lib two");
  EXPECT_EQ(find_dayz().value(), game.string());
}

TEST_F(FindDayzTest, TheSteamFolderItselfComesFirst) {
  use_steam();
  const auto in_steam = install_game(steam);
  install_game(dir / "lib");
  write_libraries(library_entry("0", (dir / "lib").string()));
  EXPECT_EQ(find_dayz().value(), in_steam.string());
}

TEST_F(FindDayzTest, PathLinesAreFoundLooselyAndUnescaped) {
  use_steam();
  // CRLF line ends, leading white space, extra quotes, doubled backslashes, a path line outside any block.
  const std::string library = (dir / "odd").string();
  fs::create_directories(dir / "odd\\dir");
  install_game(dir / "odd\\dir");
  write_libraries("junk\r\n   \"path\"   \"\"" + library + "\\\\dir\"\" \r\n\"pathx\" \"/nothing\"\r\n");
  EXPECT_EQ(find_dayz().value(), (dir / "odd\\dir" / "steamapps" / "common" / "DayZ").string());
}

TEST_F(FindDayzTest, NullWithoutGameOrSteam) {
  EXPECT_EQ(find_dayz().value(), nullptr) << "no registry file";
  install_game(steam);
  write_registry("\"SteamPath\" \"" + (dir / "gone").string() + "\"");
  EXPECT_EQ(find_dayz().value(), nullptr) << "Steam folder not found, although a game exists";
  use_steam();
  fs::remove_all(steam / "steamapps" / "common");
  write_libraries("\"path\" \"" + (dir / "empty lib").string() + "\"");
  EXPECT_EQ(find_dayz().value(), nullptr);
  write_libraries("\"path\" \"\xFF\"");
  EXPECT_EQ(find_dayz().value(), nullptr) << "a file that is not UTF-8 is not read";
}

TEST_F(FindDayzTest, UninstallEntryWinsWhenItHoldsTheGame) {
  const auto installed = dir / "installed";
  test::write_file(installed / "DayZ_x64.exe", "");
  const auto library_game = install_game(steam);
  const std::string uninstall =
      "\"HKLM\" { \"SOFTWARE\" { \"WOW6432Node\" { \"Microsoft\" { \"Windows\" { \"CurrentVersion\" { \"Uninstall\" "
      "{ \"Steam App 221100\" { \"InstallLocation\" \"" + installed.string() + "/\" } } } } } } } }";
  write_registry("\"SteamPath\" \"" + steam.string() + "\"", uninstall);
  EXPECT_EQ(find_dayz().value(), installed.string() + "/") << "the value as stored";
  fs::remove(installed / "DayZ_x64.exe");
  EXPECT_EQ(find_dayz().value(), library_game.string()) << "an emptied folder sends the search to Steam";
}

}  // namespace
}  // namespace kovalt

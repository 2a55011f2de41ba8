/*
 * Tests the check that a folder holds the game and the search for DayZ through Steam. game_ok is
 * asked whether a folder holds DayZ_x64.exe as a file, reached directly or through links.
 * FindDayzTest builds a fake Steam for each test: a SteamPath value in a test registry under a
 * temporary home, a hand-written libraryfolders.vdf, and games installed as
 * steamapps/common/DayZ/DayZ_x64.exe below chosen libraries. Each test then checks which folder
 * find_dayz returns, or null, as its JSON value.
 */
#include "host/game_folder.h"

#include "host/document_limits.h"
#include "support/large_files.h"
#include "support/links.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder whose DayZ_x64.exe is itself a folder, a missing folder and an empty path all give
// false; a trailing slash on a good folder still gives true.
TEST(GameOk, WantsTheGamesExecutableAsAFile) {
  test::TempDir dir;
  test::write_file(dir / "game" / "DayZ_x64.exe", "");
  fs::create_directories(dir / "folder" / "DayZ_x64.exe");
  std::vector<std::pair<fs::path, bool>> cases = {
      {dir / "game", true}, {(dir / "game").string() + "/", true}, {dir / "folder", false},
      {dir / "missing", false}, {"", false},
  };
  // Links are followed, where they can be made.
  fs::create_directories(dir / "linked");
  // make_file_link reports whether the link could be made, and a case is added only then, so the
  // test still passes where links are unavailable.
  if (test::make_file_link(dir / "game" / "DayZ_x64.exe", dir / "linked" / "DayZ_x64.exe"))
    cases.push_back({dir / "linked", true});
  fs::create_directories(dir / "dangling");
  // A link to a path that does not exist counts as no executable.
  if (test::make_file_link(dir / "nowhere", dir / "dangling" / "DayZ_x64.exe")) cases.push_back({dir / "dangling", false});
  if (test::make_folder_link(dir / "game", dir / "folder-link")) cases.push_back({dir / "folder-link", true});
  if (test::make_folder_link(dir / "gone", dir / "dangling-folder-link"))
    cases.push_back({dir / "dangling-folder-link", false});
  // The folder is streamed with each failure so that the failing case is named.
  for (const auto& [folder, expected] : cases) EXPECT_EQ(game_ok(folder.string()).value(), expected) << folder;
}

// A fake Steam: its registry values, the Steam folder and libraries written by each test.
class FindDayzTest : public ::testing::Test {
 protected:
  void use_steam_path(const fs::path& path) {
    registry.set_string(platform::RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath", path.string());
  }
  void use_steam() { use_steam_path(steam); }
  void write_libraries(const std::string& body) {
    test::write_file(steam / "steamapps" / "libraryfolders.vdf", body);
  }
  // Builds one tab-indented block of a libraryfolders.vdf: key "1" with path /x gives a block
  // whose "path" line holds /x and whose label is empty.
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
  // The fake registry lives under the temporary home folder, so its values belong to this test
  // alone.
  test::TestRegistry registry{dir / "home"};
  fs::path steam = dir / "steam";
};

TEST_F(FindDayzTest, GameInTheSecondLibrary) {
  use_steam();
  write_libraries("\"libraryfolders\"\n{\n" + library_entry("0", steam.string()) +
                  library_entry("1", (dir / "lib one").string()) + library_entry("2", (dir / "lib two").string()) +
                  "}\n");
  // lib one exists but holds no game, so the search must go past it to lib two.
  fs::create_directories(dir / "lib one");
  const auto game = install_game(dir / "lib two");
  EXPECT_EQ(find_dayz().value(), game.string());
}

TEST_F(FindDayzTest, TheSteamFolderItselfComesFirst) {
  use_steam();
  const auto in_steam = install_game(steam);
  install_game(dir / "lib");
  // The list names only lib, yet the game under the Steam folder itself is the answer.
  write_libraries(library_entry("0", (dir / "lib").string()));
  EXPECT_EQ(find_dayz().value(), in_steam.string());
}

TEST_F(FindDayzTest, PathLinesAreFoundLooselyAndUnescaped) {
  use_steam();
  // CRLF line ends, leading white space, extra quotes, doubled backslashes, a path line outside any block.
  const std::string library = (dir / "odd").string();
  fs::create_directories(dir / "odd\\dir");
  install_game(dir / "odd\\dir");
  // The path value is wrapped in doubled quotes and has a doubled backslash before dir; the
  // expected folder shows the doubled backslash read as one and the extra quotes dropped, while
  // the "pathx" line is not taken as a path line.
  write_libraries("junk\r\n   \"path\"   \"\"" + library + "\\\\dir\"\" \r\n\"pathx\" \"/nothing\"\r\n");
  EXPECT_EQ(find_dayz().value(), (dir / "odd\\dir" / "steamapps" / "common" / "DayZ").string());
}

TEST_F(FindDayzTest, NullWithoutGameOrSteam) {
  EXPECT_EQ(find_dayz().value(), nullptr) << "no registry values";
  install_game(steam);
  // SteamPath names a missing folder, so the game installed under the steam folder is not found.
  use_steam_path(dir / "gone");
  EXPECT_EQ(find_dayz().value(), nullptr) << "Steam folder not found, although a game exists";
  use_steam();
  fs::remove_all(steam / "steamapps" / "common");
  // A single path line outside any block, naming a library that holds no game.
  write_libraries("\"path\" \"" + (dir / "empty lib").string() + "\"");
  EXPECT_EQ(find_dayz().value(), nullptr);
  write_libraries("\"path\" \"\xFF\"");
  EXPECT_EQ(find_dayz().value(), nullptr) << "a file that is not UTF-8 is not read";
}

TEST_F(FindDayzTest, ALibraryListOverItsLimitIsNotRead) {
  use_steam();
  // One byte over kSmallDocument, made sparse; less than 1 MiB may be read, so the list must be
  // refused without being read whole.
  test::make_sparse_file(steam / "steamapps" / "libraryfolders.vdf", document_limits::kSmallDocument + 1);
  json found;
  const auto read = test::bytes_read_during([&] { found = find_dayz().value(); });
  EXPECT_EQ(found, nullptr);
  EXPECT_LT(read, 1u << 20);
}

TEST_F(FindDayzTest, UninstallEntryWinsWhenItHoldsTheGame) {
  const auto installed = dir / "installed";
  test::write_file(installed / "DayZ_x64.exe", "");
  const auto library_game = install_game(steam);
  // InstallLocation of the uninstall key for app 221100 is asked before Steam's libraries, and it
  // is returned as stored, trailing slash included.
  registry.set_string(platform::RegistryHive::local_machine,
                      "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 221100",
                      "InstallLocation", installed.string() + "/");
  use_steam();
  EXPECT_EQ(find_dayz().value(), installed.string() + "/") << "the value as stored";
  // Once the executable is gone, the uninstall entry no longer counts.
  fs::remove(installed / "DayZ_x64.exe");
  EXPECT_EQ(find_dayz().value(), library_game.string()) << "an emptied folder sends the search to Steam";
}

}  // namespace
}  // namespace kovalt

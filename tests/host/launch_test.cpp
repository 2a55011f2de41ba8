/*
 * Tests launch, which starts DayZ for a game folder and a player name. The fixture sets up a
 * temporary home and data folder, a registry SteamPath, and recording programs in place of
 * steam.exe and DayZ_x64.exe that write the arguments they receive, NUL-separated, and their
 * working folder to record files; NamedProcess stands in for a running Steam client or game by
 * name. Each test reads those records, the returned command line and last_launch.txt, or expects a
 * refusal text with nothing started or written.
 */
#include "host/launch.h"

#include "deployment.h"
#include "host/steam.h"
#include "platform/os_error.h"
#include "support/bounded_call.h"
#include "support/links.h"
#include "support/named_process.h"
#include "support/non_files.h"
#include "support/scoped_env.h"
#include "support/shared_process_list.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kovalt {
namespace {

namespace fs = std::filesystem;

// Splits the record at each NUL, so text after the last NUL is dropped: "a\0b\0" gives {"a", "b"}.
std::vector<std::string> recorded_arguments(const fs::path& record) {
  const std::string bytes = test::read_file(record);
  std::vector<std::string> args;
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(bytes.substr(start, end - start));
  return args;
}

// A fake Steam (registry entry and a recording steam.exe) and a fake game folder, with a path holding
// spaces, whose programs record the arguments they receive. The built-in configuration applies.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another run's game or Steam client would change every answer.
    if (const auto why = test::shared_process_list()) GTEST_SKIP() << "needs a process list of its own: " << *why;
    registry.set_string(platform::RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath", steam.string());
    test::write_recording_program(steam / "steam.exe", steam_record);
    test::write_recording_program(game / "DayZ_x64.exe", game_record);
    // The three built-in mods, each with an addons folder, so every launch passes the mod check
    // unless a test removes one.
    for (const char* mod : {"@CF", "@VPPAdminTools", "@KovaltOrska"}) fs::create_directories(mod_folder(mod) / "addons");
  }

  void TearDown() override {
    // A skipped test started nothing, so there is nothing to wait for.
    if (IsSkipped()) return;
    // A started fake game must be gone before the next test looks at the process table.
    for (int i = 0; i < 500 && (is_process_running("DayZ_x64.exe") || is_process_running("DayZ_BE.exe")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Mods live under !KovaltOrska in the game folder.
  fs::path mod_folder(const std::string& mod) const { return game / "!KovaltOrska" / mod; }
  // The -mod argument joins the mod folders with ";" in the built-in order @CF, @VPPAdminTools,
  // @KovaltOrska.
  std::string mods_argument() const {
    return "-mod=" + mod_folder("@CF").string() + ";" + mod_folder("@VPPAdminTools").string() + ";" +
           mod_folder("@KovaltOrska").string();
  }
  // The host comes from the deployment configuration, followed by the fixed ports the launch is
  // expected to append.
  std::string connect_argument() const {
    return std::string("-connect=") + deployment::server_host + ":2302:27016";
  }

  // Expects a refusal with the text, and that neither the game nor last_launch.txt was touched.
  void expect_refused(const CommandResult& result, const std::string& text) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), text);
    // Gives a wrongly started game time to write its record before the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(game_record));
    EXPECT_FALSE(fs::exists(data / "last_launch.txt"));
  }

  // Declared first, so it is taken before every other member is built and released after all of
  // them are gone.
  test::ProcessNamesLock process_names;
  test::TempDir dir;
  test::ScopedEnv home{"HOME", (dir / "home").string()};
  test::ScopedAppDataDir app_data{dir / "share"};
  test::TestRegistry registry{dir / "home"};
  fs::path data = dir / "share" / "com.kovaltorska.launcher";
  fs::path steam = dir / "Steam";
  fs::path steam_record = dir / "steam.record";
  fs::path game = dir / "Steam Library" / "steamapps" / "common" / "DayZ";
  fs::path game_record = dir / "game.record";
};

TEST_F(LaunchTest, StartsTheGameWithEachArgumentWholeAndKeepsTheCommandLine) {
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  // The name has leading spaces and a trailing tab; the expected -name=Tester Two shows that it is
  // trimmed.
  const auto result = launch(game.string(), "  Tester Two\t");
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(test::wait_for_file(game_record));

  const fs::path program = game / "DayZ_x64.exe";
  const std::vector<std::string> expected{program.string(), "-name=Tester Two", mods_argument(), connect_argument()};
  EXPECT_EQ(recorded_arguments(game_record), expected);
  EXPECT_EQ(test::read_file(dir / "game.record.cwd"), game.string() + "\n") << "runs in the game folder";

  // The kept command line joins the arguments with single spaces and quotes none of them.
  const std::string command_line =
      program.string() + " -name=Tester Two " + mods_argument() + " " + connect_argument();
  EXPECT_EQ(result.value(), command_line) << "unquoted, although the folder has spaces";
  EXPECT_EQ(test::read_file(data / "last_launch.txt"), command_line);
}

TEST_F(LaunchTest, StartsThroughTheAntiCheatStarterWhenPresent) {
  test::write_recording_program(game / "DayZ_BE.exe", game_record);
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  const auto result = launch(game.string(), " \t ");
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(test::wait_for_file(game_record));
  const fs::path program = game / "DayZ_BE.exe";
  // With DayZ_BE.exe present it is started instead, with 0 1 1 -exe DayZ_x64.exe ahead of the mods
  // and the connection; it writes the same record file as the game.
  const std::vector<std::string> expected{program.string(), "0", "1", "1", "-exe", "DayZ_x64.exe",
                                          mods_argument(), connect_argument()};
  EXPECT_EQ(recorded_arguments(game_record), expected) << "a blank name gives no -name argument";
  EXPECT_EQ(result.value(), program.string() + " 0 1 1 -exe DayZ_x64.exe " + mods_argument() + " " +
                                connect_argument());
}

TEST_F(LaunchTest, APlayerNameCannotAddArgumentsOrRunCommands) {
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  // The name carries a quote, a second -connect, command substitution, backticks and a semicolon;
  // all of it must reach the game as one argument, trimmed of its trailing space, with nothing
  // run.
  const std::string name = "x\" -connect=10.0.0.1:1:1 $(touch " + (dir / "pwned").string() + ") `id`; ";
  const auto result = launch(game.string(), name);
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(test::wait_for_file(game_record));
  const auto args = recorded_arguments(game_record);
  // Program, name, mods and connection: a split name would add more.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[1], "-name=x\" -connect=10.0.0.1:1:1 $(touch " + (dir / "pwned").string() + ") `id`;");
  EXPECT_EQ(args[3], connect_argument());
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(LaunchTest, APlayerNameWithAControlCharacterIsRefused) {
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  // A NUL, a tab, the bell, DEL and the C1 character U+009F (UTF-8 C2 9F) each make the name
  // refused.
  const std::string names[] = {std::string("Tester") + '\0' + " -connect=10.0.0.1:1:1", "Tab\tinside", "bell\x07",
                               "del\x7F", "c1 \xC2\x9F"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    expect_refused(launch(game.string(), name), "В имени игрока недопустимые символы, исправьте его в настройках");
  }
}

// A cached manifest's top folder that holds a ";" would split the -mod argument, a NUL cut the command line
// short (at a NUL both systems see the folder before it, which exists).
TEST_F(LaunchTest, ManifestFoldersThatWouldChangeTheCommandLineAreNoMods) {
  test::write_file(data / "manifest.json", R"({"files": [{"path": "@Ex\u0000tra/addons/x.pbo"},
                                                         {"path": "@A;@B/addons/y.pbo"}]})");
  // Both folders exist with addons, so only their names keep them out of -mod; the arguments hold
  // the three built-in mods alone.
  for (const char* folder : {"@Ex", "@A;@B"}) fs::create_directories(mod_folder(folder) / "addons");
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  const auto result = launch(game.string(), "P");
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(test::wait_for_file(game_record));
  const auto args = recorded_arguments(game_record);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[2], mods_argument());
  EXPECT_EQ(args[3], connect_argument());
  EXPECT_EQ(result.value(), (game / "DayZ_x64.exe").string() + " -name=P " + mods_argument() + " " + connect_argument());
}

TEST_F(LaunchTest, ModsOfTheCachedManifestMustBePresentToo) {
  // Only @Extra is named as missing, and the later -mod argument gains only @Extra, so @cf adds no
  // mod of its own beside @CF.
  test::write_file(data / "manifest.json", R"({"files": [{"path": "@Extra/addons/x.pbo"}, {"path": "@cf/y"}]})");
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  expect_refused(launch(game.string(), "P"), "Нет мода @Extra, проверьте сборку");

  fs::create_directories(mod_folder("@Extra") / "addons");
  const auto result = launch(game.string(), "P");
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(test::wait_for_file(game_record));
  EXPECT_EQ(recorded_arguments(game_record)[2], mods_argument() + ";" + mod_folder("@Extra").string());
}

TEST_F(LaunchTest, StartsEvenWhenTheCommandLineCannotBeKept) {
  // A file where the data folder belongs makes last_launch.txt unwritable, yet the launch succeeds
  // and still returns the command line.
  test::write_file(data, "a file where the data folder belongs");
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  const auto result = launch(game.string(), "P");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(test::wait_for_file(game_record));
  EXPECT_EQ(result.value(), (game / "DayZ_x64.exe").string() + " -name=P " + mods_argument() + " " + connect_argument());
}

// A link in the place of last_launch.txt is not written through: the file it leads to keeps its content.
TEST_F(LaunchTest, TheCommandLineIsNeverWrittenThroughALink) {
  test::write_file(dir / "precious.txt", "precious");
  fs::create_directories(data);
  // make_file_link returns false where links cannot be made, and the test is then skipped.
  if (!test::make_file_link(dir / "precious.txt", data / "last_launch.txt"))
    GTEST_SKIP() << "links to files cannot be made here";
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  const auto result = launch(game.string(), "P");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(test::wait_for_file(game_record));
  EXPECT_EQ(test::read_file(dir / "precious.txt"), "precious");
}

// The command line is written on the window's thread: what stands at the file's place and is no file (a pipe
// waits for a reader for good) is not written, and the game starts all the same.
TEST_F(LaunchTest, TheCommandLineIsNeverWrittenIntoWhatIsNoFile) {
  fs::create_directories(data);
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_non_file(kind, data / "last_launch.txt");
    const auto result =
        test::call_within<CommandResult>(std::chrono::seconds(60), [&] { return launch(game.string(), "P"); });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(test::wait_for_file(game_record));
    EXPECT_FALSE(fs::is_regular_file(data / "last_launch.txt"));
    test::remove_place(data / "last_launch.txt");
    // The record is removed and the fake game awaited, so that the next kind starts with no record
    // and is not refused as a running game.
    fs::remove(game_record);
    for (int i = 0; i < 500 && is_process_running("DayZ_x64.exe"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(LaunchTest, AGameThatCannotBeStartedIsReported) {
#ifdef _WIN32  // a file that is no program
  test::write_file(game / "DayZ_x64.exe", "not a program");
  // The expected refusal ends with the system's text for ERROR_BAD_EXE_FORMAT.
  const int refusal = ERROR_BAD_EXE_FORMAT;
#else  // a program without the permission to run it
  fs::permissions(game / "DayZ_x64.exe", fs::perms::owner_read | fs::perms::owner_write);
  // Without execute permission the start fails with EACCES.
  const int refusal = EACCES;
#endif
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  expect_refused(launch(game.string(), "P"), "Игра не запустилась: " + platform::os_error_text(refusal));
}

TEST_F(LaunchTest, RefusesWithoutTheGame) {
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  // An empty folder, a missing folder and a folder whose DayZ_x64.exe is itself a folder all get
  // the same refusal.
  expect_refused(launch("", "P"), "Не нашёл DayZ, укажите папку игры в настройках");
  expect_refused(launch((dir / "elsewhere").string(), "P"), "Не нашёл DayZ, укажите папку игры в настройках");
  fs::remove(game / "DayZ_x64.exe");
  fs::create_directory(game / "DayZ_x64.exe");
  expect_refused(launch(game.string(), "P"), "Не нашёл DayZ, укажите папку игры в настройках");
}

TEST_F(LaunchTest, RefusesWhileTheGameRunsEvenWithoutSteam) {
  // The running-game check comes before the Steam check: no Steam client runs here, yet the
  // refusal is about the game.
  test::NamedProcess running_game(dir / "bin", "DayZ_x64.exe");
  expect_refused(launch(game.string(), "P"), "DayZ уже запущена");
  EXPECT_FALSE(fs::exists(steam_record)) << "Steam is not started";
}

TEST_F(LaunchTest, StartsSteamWhenItIsNotRunning) {
  // No steam.exe process runs, so launch starts Steam from SteamPath and refuses; the record shows
  // steam.exe got nothing beyond its own path.
  expect_refused(launch(game.string(), "P"), "Steam не запущен, открываю его. Когда войдёт, жмите ещё раз");
  ASSERT_TRUE(test::wait_for_file(steam_record));
  EXPECT_EQ(recorded_arguments(steam_record), std::vector<std::string>{(steam / "steam.exe").string()});
}

TEST_F(LaunchTest, WithoutSteamInstalledOnlyTellsThePlayer) {
  // Without a SteamPath value the player gets the same text, but nothing is started.
  registry.clear();
  expect_refused(launch(game.string(), "P"), "Steam не запущен, открываю его. Когда войдёт, жмите ещё раз");
  EXPECT_FALSE(fs::exists(steam_record));
}

TEST_F(LaunchTest, NamesTheFirstModWithoutItsAddons) {
  test::NamedProcess steam_client(dir / "bin", "steam.exe");
  // @VPPAdminTools loses its addons and @KovaltOrska is gone entirely, yet only @VPPAdminTools,
  // the first in order, is named.
  fs::remove_all(mod_folder("@VPPAdminTools") / "addons");
  fs::remove_all(mod_folder("@KovaltOrska"));
  expect_refused(launch(game.string(), "P"), "Нет мода @VPPAdminTools, проверьте сборку");
  fs::remove_all(mod_folder("@CF") / "addons");
  // An addons entry that is a file counts as missing.
  test::write_file(mod_folder("@CF") / "addons", "a file, not a folder");
  expect_refused(launch(game.string(), "P"), "Нет мода @CF, проверьте сборку");
}

}  // namespace
}  // namespace kovalt

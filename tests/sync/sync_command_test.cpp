// The command: one check at a time, the stop flag, the Steam login wait, a check that fails abnormally.
#include "sync/sync_command.h"

#include "build_fixture.h"
#include "host/steam.h"
#include "host/stop_flag.h"
#include "host/window_commands.h"
#include "platform/file_lock.h"
#include "platform/os_error.h"
#include "support/folder_swapper.h"
#include "support/links.h"
#include "support/named_process.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovalt {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kNoLogin = "Войдите в Steam, без него сборку не скачать";

// Waits until the app has received this many events.
bool wait_for_events(test::EventApp& app, std::size_t count) {
  for (int i = 0; i < 500 && app.events().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return app.events().size() >= count;
}

class SyncCommand : public test::BuildFixture {
 protected:
  SyncCommand() { login(0); }  // Steam keeps 0 while nobody is logged in
  void TearDown() override { stop_requested = false; }

  // The command as the page calls it, with the configuration beside the test program (the built-in one:
  // online, so it waits for the Steam login first).
  std::future<CommandResult> start_sync(platform::AppHandle& handle) {
    return std::async(std::launch::async, [&handle, dir = game.string()] { return sync(handle, dir, false); });
  }
};

TEST_F(SyncCommand, ASecondCheckIsRefusedWhileOneRunsAndTheStopEndsTheLoginWait) {
  // A Steam folder whose client leaves a mark when it is started; no other test's "steam.exe" runs.
  test::ProcessNamesLock names;
  const auto steam = root / "steam";
  test::write_recording_program(steam / "steam.exe", root / "steam-started");
  login(0, steam.string());
  const bool steam_running = is_process_running("steam.exe");
  auto first = start_sync(app);
  ASSERT_TRUE(wait_for_events(app, 1));
  // Started only when not running already (a Steam client of this machine, or of another test suite that
  // does not take the lock, may be).
  EXPECT_EQ(test::wait_for_file(root / "steam-started"), !steam_running);
  EXPECT_THAT(app.events(), ElementsAre(json({{"text", "Жду вход в Steam"}})));
  EXPECT_TRUE(sync_running);

  const auto second = sync(app, game.string(), true);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Проверка уже идёт");

  sync_stop();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  const auto result = first.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kNoLogin);
  EXPECT_FALSE(sync_running);
  EXPECT_EQ(app.events().size(), 1u);
}

TEST_F(SyncCommand, AStopRaisedBeforeTheCheckDoesNotEndIt) {
  sync_stop();
  auto check = start_sync(app);
  ASSERT_TRUE(wait_for_events(app, 1));
  login(12345);  // the wait goes on and sees the login
  ASSERT_EQ(check.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto result = check.get();
  // Past the wait, whatever the built-in storage address answers on this machine.
  EXPECT_TRUE(result.ok() || result.error() != kNoLogin) << result.error();
}

class ThrowingApp : public test::EventApp {
 public:
  void emit(const std::string&, const json&) override { throw std::runtime_error("no window"); }
};

TEST_F(SyncCommand, ACheckThatFailsAbnormallyReleasesTheGuard) {
  ThrowingApp throwing;
  const auto result = sync(throwing, game.string(), false);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(), HasSubstr("no window"));
  EXPECT_FALSE(sync_running);

  auto next = start_sync(app);  // not refused: it waits for the login
  ASSERT_TRUE(wait_for_events(app, 1));
  sync_stop();
  EXPECT_EQ(next.get().error(), kNoLogin);
}

TEST_F(SyncCommand, ACheckOfAnotherLauncherOnTheSameFoldersIsRunningToo) {
  std::filesystem::remove(game / "DayZ_x64.exe");  // a check that runs ends at once with its own text
  std::filesystem::create_directories(data);
  {
    const platform::FileLock other_launcher(data / "sync.lock");
    ASSERT_EQ(other_launcher.state(), platform::FileLock::State::held);
    const auto refused = sync(app, game.string(), false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Проверка уже идёт");
    EXPECT_FALSE(sync_running);
  }
  const auto after = sync(app, game.string(), false);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "Не нашёл DayZ, укажите папку игры в настройках");
  // The lock was given back: the next launcher takes it.
  EXPECT_EQ(platform::FileLock(data / "sync.lock").state(), platform::FileLock::State::held);
}

TEST(FileLock, ExcludesEveryOtherHolderUntilReleased) {
  test::TempDir dir;
  auto first = std::make_unique<platform::FileLock>(dir / "a.lock");
  EXPECT_EQ(first->state(), platform::FileLock::State::held);
  EXPECT_EQ(platform::FileLock(dir / "a.lock").state(), platform::FileLock::State::busy);
  EXPECT_EQ(platform::FileLock(dir / "b.lock").state(), platform::FileLock::State::held);
  first.reset();
  EXPECT_EQ(platform::FileLock(dir / "a.lock").state(), platform::FileLock::State::held);
  EXPECT_EQ(platform::FileLock(dir / "none" / "a.lock").state(), platform::FileLock::State::unavailable);
}

// Something that the launcher never puts at the lock's place would keep every check from running for good:
// a link or an empty folder goes. A folder with content is someone's: it stays, and the lock is not taken.
TEST(FileLock, ReplacesAnEmptyFolderOrALinkInItsPlaceButNothingElse) {
  test::TempDir dir;
  const auto outside = dir / "outside";
  test::write_file(outside / "precious.txt", "precious");
  const auto lock_file = dir / "sync.lock";
  const struct {
    const char* what;
    std::function<bool()> make;
    bool link;
  } cases[] = {
      {"an empty folder", [&] { return std::filesystem::create_directory(lock_file); }, false},
      {"a link to a folder", [&] { return test::make_folder_link(outside, lock_file); }, true},
      {"a link to a file", [&] { return test::make_file_link(outside / "precious.txt", lock_file); }, true},
      {"a link to nothing", [&] { return test::make_file_link(dir / "nowhere", lock_file); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::remove_tree(lock_file);
    if (!c.make()) continue;  // no links can be made here
    if (c.link && !test::links_open_as_themselves()) {
      // A link that the system cannot remove as itself is refused, never followed.
      EXPECT_EQ(platform::FileLock(lock_file).state(), platform::FileLock::State::failed);
      EXPECT_EQ(test::read_file(outside / "precious.txt"), "precious");
      continue;
    }
    {
      const platform::FileLock lock(lock_file);
      EXPECT_EQ(lock.state(), platform::FileLock::State::held) << lock.error();
      EXPECT_EQ(platform::FileLock(lock_file).state(), platform::FileLock::State::busy);
    }
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(lock_file.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)));
#else
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock_file)));
#endif
    EXPECT_EQ(test::read_file(outside / "precious.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  }
  test::remove_tree(lock_file);
  test::write_file(lock_file / "deep" / "a.txt", "a");
  EXPECT_EQ(platform::FileLock(lock_file).state(), platform::FileLock::State::occupied);
  EXPECT_EQ(test::read_file(lock_file / "deep" / "a.txt"), "a");
}

// Another account swaps a folder of its own at the lock's place for a link to the player's files and back,
// again and again, while locks are taken: the lock deletes nothing of either.
TEST(FileLock, AFolderSwappedForALinkAtItsPlaceLosesNothing) {
  test::TempDir dir;
  const auto lock_file = dir / "sync.lock";
  const auto own = dir / "player";
  constexpr int kFiles = 200;
  const auto name = [](int i) { return "f" + std::to_string(i); };
  for (int i = 0; i < kFiles; ++i) test::write_file(own / name(i), "the player's");
  if (!test::make_folder_link(own, dir / "probe")) GTEST_SKIP() << "symbolic links cannot be made here";
  test::remove_tree(dir / "probe");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    test::remove_tree(lock_file);  // the lock's file, when the last round left the folder aside
    test::remove_tree(dir / "sync.lock.aside");
    for (int i = 0; i < kFiles; ++i) test::write_file(lock_file / name(i), "the other account's");
    {
      const test::FolderSwapper other_account(lock_file, own);
      for (int i = 0; i < 50; ++i) const platform::FileLock lock(lock_file);
    }
    int kept = 0, theirs = 0;
    for (int i = 0; i < kFiles; ++i) {
      kept += std::filesystem::exists(own / name(i));
      // where the other account's loop left its folder: back in place, or aside when the lock's file was there
      theirs +=
          std::filesystem::exists(lock_file / name(i)) || std::filesystem::exists(dir / "sync.lock.aside" / name(i));
    }
    ASSERT_EQ(kept, kFiles);
    ASSERT_EQ(theirs, kFiles);
  }
}

// A folder with content in the lock's place, in the data folder or the build folder: the check is refused
// with a text that names it, and nothing in it is touched.
TEST_F(SyncCommand, AFolderWithContentInALocksPlaceRefusesTheCheckAndStays) {
  const std::filesystem::path places[] = {data / "sync.lock", game / "!KovaltOrska" / "sync.lock"};
  for (const auto& place : places) {
    SCOPED_TRACE(place.string());
    test::write_file(place / "keep.txt", "someone's");
    const auto result = sync(app, platform::utf8_of(game), false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Лаунчеру мешает " + platform::utf8_of(place) + ", уберите это и жмите ещё раз");
    EXPECT_EQ(test::read_file(place / "keep.txt"), "someone's");
    test::remove_tree(place);
  }
}

TEST_F(SyncCommand, TheGameFolderIsCheckedBeforeSteam) {
  std::filesystem::remove(game / "DayZ_x64.exe");
  const auto result = sync(app, game.string(), false);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Не нашёл DayZ, укажите папку игры в настройках");
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace kovalt

// Two launchers with data folders of their own (two users of one Steam library) on one game folder.
#include "build_fixture.h"

#include "platform/file_lock.h"
#include "sync/hash_cache.h"
#include "sync/sync_build.h"

#include <gmock/gmock.h>

#include <future>

namespace kovalt {
namespace {

using nlohmann::json;
using test::pattern_bytes;

constexpr std::size_t kMiB = 1 << 20;

// Fixture with two 4 MiB mods served from the slow folder, and a second launcher, other_app, with
// its own data folder other_data. Both data folders exist before any check.
class SharedGameFolder : public test::BuildFixture {
 protected:
  SharedGameFolder() {
    mods = {{"@CF", "", ""}, {"@VPP", "", ""}};
    folder = "slow";  // 4 MiB/s: the second launcher comes while the first one downloads
    manifest_url = nginx->url("/slow/manifest.json");
    add_file("@CF/addons/cf.pbo", cf);
    add_file("@VPP/addons/vpp.pbo", vpp);
    publish();
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(other_data);
  }

  // Runs a build check on the shared game folder for the given launcher and data folder, so two
  // checks differ only in where their events and data go.
  CommandResult check(test::EventApp& launcher, const std::filesystem::path& its_data) {
    return run_build_check(launcher, config(), its_data, game.string(), false);
  }

  const std::string cf = pattern_bytes(4 * kMiB, 1);
  const std::string vpp = pattern_bytes(4 * kMiB, 2);
  const std::filesystem::path other_data = root / "other-user" / "com.kovaltorska.launcher";
  test::EventApp other_app;
};

TEST_F(SharedGameFolder, TheSecondLaunchersCheckIsRefusedWhileTheFirstOneDownloads) {
  std::promise<void> downloading;
  bool told = false;
  // The first load event with progress above 0 fulfils the promise, so the second check starts
  // while the first is downloading.
  app.on_event = [&](const json& event) {
    if (told || !event.contains("mods") || event["mods"][0]["s"] != "load" || event["mods"][0]["p"] == 0) return;
    told = true;
    downloading.set_value();
  };
  // The first check runs on its own thread, and this thread waits for the promise before it starts
  // the second check.
  auto first = std::async(std::launch::async, [&] { return check(app, data); });
  downloading.get_future().wait();
  const auto second = check(other_app, other_data);
  const auto first_result = first.get();

  ASSERT_TRUE(first_result.ok()) << first_result.error();
  EXPECT_EQ(first_result.value()["text"], "Все 2 мода на месте");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Проверка уже идёт");
  // The refused launcher got no events. The first launcher finished both files and recorded their
  // sizes and hashes in its own data folder's cache.
  EXPECT_TRUE(other_app.events().empty());
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), cf);
  EXPECT_EQ(test::read_file(build_file("@VPP/addons/vpp.pbo")), vpp);
  const auto cache = load_hash_cache(data / "hashes.json");
  ASSERT_TRUE(cache.find("@cf/addons/cf.pbo") && cache.find("@vpp/addons/vpp.pbo"));
  EXPECT_EQ(cache.find("@cf/addons/cf.pbo")->size, cf.size());
  EXPECT_EQ(cache.find("@cf/addons/cf.pbo")->sha256, test::sha256_hex(cf));
  EXPECT_EQ(cache.find("@vpp/addons/vpp.pbo")->size, vpp.size());

  // Then the other launcher checks the same folder and finds everything in place.
  const auto requests = file_requests().size();
  // other_data has no cache from the first check, yet the request count stays the same, so the
  // files already on disk are accepted without a download.
  const auto later = check(other_app, other_data);
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_EQ(later.value()["text"], "Все 2 мода на месте");
  EXPECT_EQ(file_requests().size(), requests);
}

TEST_F(SharedGameFolder, ACheckIsRefusedWhileTheBuildFolderIsLockedAndRunsOnceItIsFree) {
  std::filesystem::create_directories(game / "!KovaltOrska");
  {
    // While sync.lock in the build folder is held, the check is refused before any event, request
    // or mod folder.
    const platform::FileLock other_launcher(game / "!KovaltOrska" / "sync.lock");
    ASSERT_EQ(other_launcher.state(), platform::FileLock::State::held);
    const auto refused = check(app, data);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Проверка уже идёт");
    EXPECT_TRUE(file_requests().empty());
    EXPECT_FALSE(std::filesystem::exists(build_file("@CF")));
    EXPECT_TRUE(app.events().empty());
  }
  // The lock is released at the end of the block above, so the same check now runs.
  const auto result = check(app, data);
  ASSERT_TRUE(result.ok()) << result.error();
  // The lock's file is no stray of a mod and no mod of the game's command line; it stays for the next check.
  EXPECT_TRUE(std::filesystem::is_regular_file(game / "!KovaltOrska" / "sync.lock"));
  EXPECT_EQ(result.value()["mods"].size(), 2u);
}

}  // namespace
}  // namespace kovalt

// Files taken from the player's Workshop copy of a mod instead of the build storage.
#include "build_fixture.h"

#include "host/stop_flag.h"
#include "sync/hash_cache.h"
#include "sync/seed_copy.h"

#include <gmock/gmock.h>

#include <thread>

namespace kovalt {
namespace {

using nlohmann::json;
using test::pattern_bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::size_t kMiB = 1 << 20;

// Fixture with one mod @CF seeded from Workshop item 777. copied.pbo has a matching copy in the
// item's folder, wrong.pbo a copy of the right size but other bytes, and absent.pbo has no copy.
class SeedCopy : public test::BuildFixture {
 protected:
  SeedCopy() {
    mods = {{"@CF", "", "777"}};
    add_file("@CF/addons/copied.pbo", copied);
    add_file("@CF/addons/wrong.pbo", wrong);
    add_file("@CF/addons/absent.pbo", "absent");
    test::write_file(workshop / "777" / "addons" / "copied.pbo", copied);
    // The copy has the expected size, so only its hash can show it is wrong.
    test::write_file(workshop / "777" / "addons" / "wrong.pbo", std::string(wrong.size(), 'w'));
  }
  void TearDown() override { stop_requested = false; }

  const std::string copied = pattern_bytes(3 * kMiB, 11);
  const std::string wrong = pattern_bytes(2 * kMiB, 12);
};

TEST_F(SeedCopy, UsableWorkshopFilesAreCopiedAndTheOthersDownloaded) {
  // Events during copies wait out the throttle, so that each copied chunk is seen.
  std::vector<double> fractions;
  app.on_event = [&](const json& event) {
    if (event["mods"][0]["s"] != "load") return;
    fractions.push_back(event["progress"].get<double>());
    // Sleeping past the 120 ms throttle on the first load event and during copies lets the next
    // chunk's event through.
    if (fractions.size() == 1 || event["text"] == "Беру CF из мастерской")
      std::this_thread::sleep_for(std::chrono::milliseconds(125));
  };
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(build_file("@CF/addons/copied.pbo")), copied);
  EXPECT_EQ(test::read_file(build_file("@CF/addons/wrong.pbo")), wrong);
  EXPECT_EQ(test::read_file(build_file("@CF/addons/absent.pbo")), "absent");
  // Only the two files without a usable copy are fetched, in manifest order.
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("GET /build/wrong.pbo 200"), HasSubstr("GET /build/absent.pbo 200")));
  // All three files get hash cache entries, the copied one included.
  EXPECT_EQ(load_hash_cache(data / "hashes.json").size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/wrong.pbo.part")));
  // The wrong copy counted its chunks and then gave them back before the download.
  EXPECT_NE(std::adjacent_find(fractions.begin(), fractions.end(), std::greater<>()), fractions.end());

  app.clear();
  const auto quick = run(true);
  ASSERT_TRUE(quick.ok());
  EXPECT_EQ(file_requests().size(), 2u);  // the copies are trusted from the cache
}

TEST_F(SeedCopy, ASeedThatIsNotAnItemIdIsNeverTried) {
  // The item's files are copied under a non-numeric id, so only the id check can keep them from
  // being used.
  std::filesystem::copy(workshop / "777", workshop / "12a", std::filesystem::copy_options::recursive);
  std::size_t requests = 0;
  for (const char* seed : {"12a", ""}) {
    mods = {{"@CF", "", seed}};
    // Removing the build folder between runs makes each run start with no files.
    std::filesystem::remove_all(game / "!KovaltOrska");
    const auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    // Each run, with seed "12a" or with none, fetches all three files, which is three more
    // requests per run.
    EXPECT_EQ(file_requests().size(), requests + 3) << seed;
    requests = file_requests().size();
  }
}

TEST_F(SeedCopy, AStopDuringACopyLeavesNoPartialFile) {
  bool waited = false;
  app.on_event = [&](const json& event) {
    if (event["mods"][0]["s"] != "load") return;
    // The stop is raised on the first load event with progress above 0, while copied.pbo is being
    // copied. The single sleep lets that chunk's event pass the throttle.
    if (event["mods"][0]["p"] > 0) stop_requested = true;
    if (!std::exchange(waited, true)) std::this_thread::sleep_for(std::chrono::milliseconds(125));
  };
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Проверка остановлена");
  // The stopped copy leaves neither a partial file nor a finished one, and no download was
  // started.
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/copied.pbo.part")));
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/copied.pbo")));
  EXPECT_THAT(file_requests(), IsEmpty());
  EXPECT_THAT(app.events().back()["text"], "Беру CF из мастерской");
}

TEST(SeedDir, NeedsADigitSeedAndAGrandparentOfTheGameFolder) {
  // The seed folder is found from the game folder's grandparent: steamapps/common/DayZ leads to
  // steamapps/workshop/content/221100/<seed>.
  EXPECT_EQ(seed_dir("/lib/steamapps/common/DayZ", {"@CF", "", "77"}),
            std::filesystem::path("/lib/steamapps/workshop/content/221100/77"));
  EXPECT_EQ(seed_dir("/lib/steamapps/common/DayZ", {"@CF", "", "7a"}), std::nullopt);
  EXPECT_EQ(seed_dir("/lib/steamapps/common/DayZ", {"@CF", "", ""}), std::nullopt);
  // /DayZ has no grandparent, so there is no seed folder.
  EXPECT_EQ(seed_dir("/DayZ", {"@CF", "", "77"}), std::nullopt);
  // is_all_digits holds for an empty string, so the empty seed's nullopt above does not rest on
  // this check alone.
  EXPECT_TRUE(is_all_digits(""));
  EXPECT_FALSE(is_all_digits("１２"));  // full-width digits are not ASCII
}

}  // namespace
}  // namespace kovalt

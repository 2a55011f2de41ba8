// Whole build checks against the nginx build storage: what is fetched, what is trusted, what is reported.
#include "build_fixture.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "host/json_files.h"
#include "sync/hash_cache.h"
#include "sync/sync_build.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

using nlohmann::json;
using test::pattern_bytes;
using test::sha256_hex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds the expected "mods" array: each tuple becomes one object with "dir", "s" and "p", kept in
// the given order, since comparing JSON arrays depends on order.
json statuses(std::initializer_list<std::tuple<const char*, const char*, double>> mods) {
  json list = json::array();
  for (const auto& [dir, s, p] : mods) list.push_back({{"dir", dir}, {"p", p}, {"s", s}});
  return list;
}

// The events as "<text>|<dir>:<s>,..." so that a test can read the sequence of states.
std::vector<std::string> event_states(const std::vector<json>& events) {
  // Turns each event into one line. A missing "text" gives "" and missing "mods" gives no entries.
  // For example, text "Качаю CF" with @CF at load and @Own at wait gives "Качаю
  // CF|@CF:load,@Own:wait,", with a comma after every entry.
  std::vector<std::string> states;
  for (const auto& event : events) {
    std::string line = event.value("text", "") + "|";
    for (const auto& mod : event.value("mods", json::array()))
      line += mod["dir"].get<std::string>() + ":" + mod["s"].get<std::string>() + ",";
    states.push_back(line);
  }
  return states;
}

// Three mods. @CF and @Own get their files from the manifest. @Trader has no manifest entries and
// counts as present through the file that the constructor puts under !Workshop.
class CheckFlow : public test::BuildFixture {
 protected:
  CheckFlow() {
    // Only @Trader has a non-empty second field. The tests below show that this makes its folder
    // under !Workshop the one that is judged.
    mods = {{"@CF", "", ""}, {"@Own", "", ""}, {"@Trader", "123", ""}};
    add_file("@CF/addons/cf.pbo", cf);
    // A backslash path, with the third argument naming the stored asset. The requests in the first
    // test show it fetched as "/build/cf.bisign".
    add_file("@CF\\addons\\cf.bisign", "signature", "cf.bisign");
    // An empty body, which must still be created and cached with size 0.
    add_file("@Own/аддоны/пусто.pbo", "", "empty.pbo");  // folders made from UTF-8 text
    // Written straight into the game folder, not published. Only its presence matters for @Trader.
    test::write_file(game / "!Workshop" / "@Trader" / "addons" / "t.pbo", "t");
  }
  const std::string cf = pattern_bytes(3 << 20, 1);
};

TEST_F(CheckFlow, FreshBuildIsDownloadedVerifiedAndRemembered) {
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), json({{"missing", json::array()},
                                  {"mods", statuses({{"@CF", "ok", 1}, {"@Own", "ok", 1}, {"@Trader", "ok", 1}})},
                                  {"ok", true},
                                  {"text", "Все 3 мода на месте"}}));
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), cf);
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.bisign")), "signature");
  EXPECT_EQ(test::read_file(build_file("@Own/аддоны/пусто.pbo")), "");
  // The files are fetched in manifest order, each with a plain 200 and no range ("range=-"),
  // because no partial file existed.
  EXPECT_THAT(file_requests(),
              ElementsAre("GET /build/cf.pbo 200 range=- steam=12345 agent=KovaltOrskaLauncher",
                          "GET /build/cf.bisign 200 range=- steam=12345 agent=KovaltOrskaLauncher",
                          "GET /build/empty.pbo 200 range=- steam=12345 agent=KovaltOrskaLauncher"));
  // The manifest that was fetched is kept in the data folder, equal to the published entries.
  EXPECT_EQ(read_json_file(data / "manifest.json", document_limits::kBuildDocument), json({{"files", entries}}));

  // Cache keys are the manifest paths in lower case with forward slashes: "@CF/addons/cf.pbo" is
  // looked up as "@cf/addons/cf.pbo".
  const auto cache = load_hash_cache(data / "hashes.json");
  ASSERT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find("@cf/addons/cf.pbo")->sha256, sha256_hex(cf));
  EXPECT_EQ(cache.find("@cf/addons/cf.pbo")->size, cf.size());
  EXPECT_EQ(cache.find("@own/аддоны/пусто.pbo")->size, 0u);
  const auto written = std::filesystem::last_write_time(build_file("@CF/addons/cf.pbo"));
  // The cached mtime is the file's write time in whole seconds since the system epoch, converted
  // through file_clock::to_sys.
  EXPECT_EQ(cache.find("@cf/addons/cf.pbo")->mtime, std::chrono::duration_cast<std::chrono::seconds>(
                                                        std::chrono::file_clock::to_sys(written).time_since_epoch())
                                                        .count());
  // A finished download leaves no ".part" file behind.
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/cf.pbo.part")));

  const auto events = app.events();
  ASSERT_FALSE(events.empty());
  // The first event is sent before any work: every mod waits and progress and speed are 0.
  EXPECT_EQ(events.front(), json({{"mods", statuses({{"@CF", "wait", 0}, {"@Own", "wait", 0}, {"@Trader", "wait", 0}})},
                                  {"progress", 0.0},
                                  {"speed", 0.0},
                                  {"text", "Проверяю файлы"}}));
  EXPECT_EQ(events.back()["text"], "");
  EXPECT_EQ(events.back()["speed"], 0.0);
  EXPECT_EQ(events.back()["progress"], 1.0);
  EXPECT_EQ(events.back()["mods"], result.value()["mods"]);
  // The forced events, in order (unforced ones in between depend on timing).
  const auto states = event_states(events);
  // @Trader turns ok before any download, because it has nothing to fetch. @CF and @Own go back to
  // wait after their check, because their files still need fetching.
  std::vector<std::string> expected = {
      "Проверяю файлы|@CF:check,@Own:wait,@Trader:wait,", "Проверяю файлы|@CF:wait,@Own:check,@Trader:wait,",
      "Качаю CF|@CF:load,@Own:wait,@Trader:ok,",         "Качаю CF|@CF:ok,@Own:wait,@Trader:ok,",
      "Качаю Own|@CF:ok,@Own:load,@Trader:ok,",          "Качаю Own|@CF:ok,@Own:ok,@Trader:ok,",
      "|@CF:ok,@Own:ok,@Trader:ok,"};
  // Each search starts at the previous match, so the expected states must appear in this order,
  // with any unforced events between them skipped.
  auto at = states.begin();
  for (const auto& state : expected) {
    at = std::find(at, states.end(), state);
    ASSERT_NE(at, states.end()) << "missing or out of order: " << state;
  }
}

TEST_F(CheckFlow, AVerifiedBuildIsTrustedByTheNextQuickCheckWithoutAnyRead) {
  ASSERT_TRUE(run().ok());
  const auto requests_before = file_requests().size();
  // A rewritten cache file would carry a new time.
  const auto cache_file = data / "hashes.json";
  // The time is moved back an hour, so a rewrite of the cache within the same second would still
  // show up as a changed time.
  const auto cache_time = std::filesystem::last_write_time(cache_file) - std::chrono::hours(1);
  std::filesystem::last_write_time(cache_file, cache_time);
  app.clear();
  // run(true) is the quick mode: a file whose size and time match its cache entry is trusted
  // without reading it.
  const auto result = run(true);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(file_requests().size(), requests_before);
  EXPECT_EQ(std::filesystem::last_write_time(cache_file), cache_time);  // nothing learned, nothing written
  // Start event, one per own mod, final event: nothing was hashed, so nothing in between.
  EXPECT_THAT(event_states(app.events()),
              ElementsAre("Проверяю файлы|@CF:wait,@Own:wait,@Trader:wait,",
                          "Проверяю файлы|@CF:check,@Own:wait,@Trader:wait,",
                          "Проверяю файлы|@CF:ok,@Own:check,@Trader:wait,", "|@CF:ok,@Own:ok,@Trader:ok,"));
}

TEST_F(CheckFlow, QuickModeTrustsTheCacheEntryAndFullModeHashesAgain) {
  ASSERT_TRUE(run().ok());
  // The file on disk is right, but the cache says otherwise for the same size and time.
  const std::string wrong_hash(64, '0');
  auto cache = load_hash_cache(data / "hashes.json");
  auto wrong = *cache.find("@cf/addons/cf.pbo");
  wrong.sha256 = wrong_hash;
  cache.assign("@cf/addons/cf.pbo", wrong);
  save_hash_cache(data / "hashes.json", cache);
  const auto requests_before = file_requests().size();

  // Full mode reads and hashes the file anyway. It finds the file good, fetches nothing and
  // replaces the false hash with the true one.
  ASSERT_TRUE(run(false).ok());
  EXPECT_EQ(file_requests().size(), requests_before);  // hashed, found good
  EXPECT_EQ(load_hash_cache(data / "hashes.json").find("@cf/addons/cf.pbo")->sha256, sha256_hex(cf));

  // Puts back the false entry. Quick mode then believes it, treats the file on disk as wrong and
  // fetches it again: exactly one more request.
  save_hash_cache(data / "hashes.json", cache);
  ASSERT_TRUE(run(true).ok());
  EXPECT_THAT(file_requests().back(), HasSubstr("GET /build/cf.pbo 200"));  // trusted, so fetched unread
  EXPECT_EQ(file_requests().size(), requests_before + 1);
}

TEST_F(CheckFlow, QuickModeHashesATouchedFileAgainAndKeepsIt) {
  ASSERT_TRUE(run().ok());
  const auto requests_before = file_requests().size();
  const auto file = build_file("@CF/addons/cf.pbo");
  // Same content, with the time 50 hours earlier. Quick mode no longer trusts the entry, hashes
  // the file, finds it good and records the new time instead of fetching.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(50));
  ASSERT_TRUE(run(true).ok());
  EXPECT_EQ(file_requests().size(), requests_before);
  const auto cache = load_hash_cache(data / "hashes.json");
  const auto entry = *cache.find("@cf/addons/cf.pbo");
  EXPECT_EQ(entry.sha256, sha256_hex(cf));
  EXPECT_EQ(static_cast<std::int64_t>(entry.mtime),
            std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file)).time_since_epoch())
                .count());
}

TEST_F(CheckFlow, WrongOrMisSizedFilesAreFetchedAgainAndCorruptCacheIsRebuilt) {
  ASSERT_TRUE(run().ok());
  // cf.pbo now differs in size. cf.bisign keeps its size of 9 bytes, so only its content can show
  // that it is wrong.
  test::write_file(build_file("@CF/addons/cf.pbo"), cf + "more");     // larger on disk
  test::write_file(build_file("@CF/addons/cf.bisign"), "signaturX");  // same size, other content
  // A cache entry in a shape the loader cannot use. The check must go on and write a full cache of
  // 3 entries.
  test::write_file(data / "hashes.json", R"({"@cf/addons/cf.pbo": [1, 2]})");
  const auto result = run(true);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), cf);
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.bisign")), "signature");
  EXPECT_EQ(load_hash_cache(data / "hashes.json").size(), 3u);
}

TEST_F(CheckFlow, AWorkshopModWithoutItsAddonsFolderIsMissingThoughEveryFileIsGood) {
  // Without !Workshop, @Trader has nothing to be judged by and becomes "miss" with p 0, although
  // every manifest file is in place.
  std::filesystem::remove_all(game / "!Workshop");
  // @Extra is appended last, so its status comes after the three fixture mods in the result.
  mods.push_back({"@Extra", "", ""});  // own mod without manifest files: judged by its folder in the build
  test::write_file(game / "!KovaltOrska" / "@Extra" / "addons" / "x.pbo", "x");
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["ok"], false);
  EXPECT_EQ(result.value()["missing"], json::array({"@Trader"}));
  EXPECT_EQ(result.value()["text"], "Не хватает: @Trader");
  EXPECT_EQ(result.value()["mods"],
            statuses({{"@CF", "ok", 1}, {"@Own", "ok", 1}, {"@Trader", "miss", 0}, {"@Extra", "ok", 1}}));
}

TEST_F(CheckFlow, ModsThatOnlyTheManifestNamesAreAddedToTheList) {
  // @New is in the manifest but not in the configured mods. It is appended as the fourth mod and
  // counted in the summary text.
  add_file("@New/addons/n.pbo", "n");
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["mods"].size(), 4u);
  EXPECT_EQ(result.value()["mods"][3], json({{"dir", "@New"}, {"p", 1.0}, {"s", "ok"}}));
  EXPECT_EQ(test::read_file(build_file("@New/addons/n.pbo")), "n");
  EXPECT_EQ(result.value()["text"], "Все 4 мода на месте");
}

// A server's configuration may name a mod folder in the form of a short name: its files are placed there
// and found again by the next check.
TEST_F(CheckFlow, AModFolderThatTheConfigurationNamesInShortNameFormGetsItsFiles) {
  // Clears the fixture's manifest entries, so only the two short-name folders are published.
  entries = json::array();
  add_file("@OLD~1/addons/old.pbo", "old");
  add_file("PROGRA~1/addons/p.pbo", "p");
  test::write_file(root / "server.json",
                   json({{"manifest", manifest_url}, {"mods", {{{"dir", "@OLD~1"}}, {{"dir", "PROGRA~1"}}}}}).dump());
  const Config config = load_server_config_from(root / "server.json");
  // Loading the configuration keeps the "~1" folder names exactly as written.
  ASSERT_EQ(config.mods, (std::vector<ModRef>{{"@OLD~1", "", ""}, {"PROGRA~1", "", ""}}));
  publish();
  for (const bool quick : {false, true}) {
    const auto result = run_build_check(app, config, data_dir(), platform::utf8_of(game), quick);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value()["missing"], json::array()) << "quick " << quick;
    EXPECT_EQ(result.value()["text"], "Все 2 мода на месте") << "quick " << quick;
  }
  EXPECT_EQ(test::read_file(build_file("@OLD~1/addons/old.pbo")), "old");
  EXPECT_EQ(test::read_file(build_file("PROGRA~1/addons/p.pbo")), "p");
  EXPECT_EQ(file_requests().size(), 2u);
}

// Manifest paths that name a mod's file in another spelling: the file is placed in the mod's folder as the
// configuration names it, where the game is started from and where the cleanup looks, and is found again.
class OtherSpelling : public test::BuildFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherSpelling, FileStaysWhereTheModIsAndTheNextCheckTrustsIt) {
  mods = {{"@CF", "", ""}};
  // The manifest path spells @CF/addons/cf.pbo differently, yet the file must land at that
  // canonical path.
  add_file(GetParam(), "cf");
  test::write_file(build_file("@CF/addons/old.pbo"), "old");
  for (const bool quick : {false, true}) {
    const auto result = run(quick);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value()["text"], "Мод на месте");
    EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), "cf") << "quick " << quick;
  }
  // One request over both runs: the quick run trusts the file placed by the full run.
  EXPECT_EQ(file_requests().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/old.pbo")));
  // The cache key is the normalised lower-case path, whatever spelling the manifest used.
  EXPECT_TRUE(load_hash_cache(data / "hashes.json").find("@cf/addons/cf.pbo"));
}

INSTANTIATE_TEST_SUITE_P(Paths, OtherSpelling,
                         ::testing::Values("@CF/./addons/cf.pbo", "@CF/addons/./cf.pbo", "@cf/addons/cf.pbo",
                                           "@cf\\.\\addons\\cf.pbo"));

// With no entries there is nothing to divide progress by, so the check sends only its start and
// final events and progress stays 0 in both.
TEST_F(CheckFlow, AnEmptyManifestSendsProgressZeroAndReportsTheModsByTheirFolders) {
  entries = json::array();
  mods = {{"@Trader", "123", ""}};
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["text"], "Мод на месте");
  const auto events = app.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["progress"], 0.0);
  EXPECT_EQ(events[1]["progress"], 0.0);
  EXPECT_THAT(file_requests(), IsEmpty());
}

}  // namespace
}  // namespace kovalt

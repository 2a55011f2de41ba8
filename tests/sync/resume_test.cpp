// Downloads that break off, are stopped or find a partial file, and the resume at the next check.
#include "build_fixture.h"

#include "host/stop_flag.h"
#include "support/cutting_http_server.h"
#include "sync/hash_cache.h"

#include <fstream>
#include <thread>

#include <gmock/gmock.h>

namespace kovalt {
namespace {

using nlohmann::json;
using test::pattern_bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::size_t kMiB = 1 << 20;

class Resume : public test::BuildFixture {
 protected:
  Resume() { mods = {{"@CF", "", ""}}; }
  void TearDown() override { stop_requested = false; }

  // The fraction shown in the first event after the mod turned "load".
  double first_fetch_progress() {
    for (const auto& event : app.events())
      if (event["mods"][0]["s"] == "load" && event["mods"][0]["p"] != 0) return event["progress"].get<double>();
    return -1;
  }

  const std::string big = pattern_bytes(10 * kMiB, 7);
  const std::filesystem::path target = build_file("@CF/addons/big.pbo");
  const std::filesystem::path partial = build_file("@CF/addons/big.pbo.part");
};

TEST_F(Resume, APartialFileIsResumedWithRangeAndAppended) {
  add_file("@CF/addons/big.pbo", big);
  test::write_file(partial, big.substr(0, 3 * kMiB));
  // The "load" event waits out the throttle, so that the first chunk's event is sent.
  bool waited = false;
  app.on_event = [&](const json& event) {
    if (event["mods"][0]["s"] != "load" || std::exchange(waited, true)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(125));
  };
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(target), big);
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("GET /build/big.pbo 206 range=bytes=3145728-")));
  EXPECT_GE(first_fetch_progress(), 0.3);  // the resumed part counts at once
}

TEST_F(Resume, AWholeAnswerToARangeRequestStartsTheFileOver) {
  folder = "norange";
  manifest_url = nginx->url("/norange/manifest.json");
  add_file("@CF/addons/big.pbo", big);
  test::write_file(partial, std::string(3 * kMiB, 'x'));
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(target), big);
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("GET /norange/big.pbo 200 range=bytes=3145728-")));
}

TEST_F(Resume, AStalePartialFileFailsTheHashIsDeletedAndTheNextCheckStartsOver) {
  add_file("@CF/addons/big.pbo", big);
  test::write_file(partial, std::string(3 * kMiB, 'x'));
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "big.pbo пришёл битым, жмите ещё раз");
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_FALSE(std::filesystem::exists(target));
  const auto again = run();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(test::read_file(target), big);
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("range=bytes=3145728-"), HasSubstr("200 range=-")));
}

TEST_F(Resume, APartialFileOfTheFullSizeIsDeletedAndNotResumed) {
  add_file("@CF/addons/big.pbo", big);
  test::write_file(partial, big);
  ASSERT_TRUE(run().ok());
  EXPECT_EQ(test::read_file(target), big);
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("GET /build/big.pbo 200 range=-")));
}

TEST_F(Resume, ABrokenTransferKeepsWhatCameAndTheNextCheckFetchesTheRest) {
  add_file("@CF/addons/big.pbo", big);
  publish();
  const std::string manifest = test::read_file(stored("manifest.json"));
  {
    test::CuttingHttpServer cutting({{"/build/manifest.json", {manifest, manifest.size()}},
                                     {"/build/big.pbo", {big, 4 * kMiB}}});
    manifest_url = cutting.url("/build/manifest.json");
    const auto result = run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Связь оборвалась, докачаю при следующей проверке");
    EXPECT_EQ(test::read_file(partial), big.substr(0, 4 * kMiB));
    EXPECT_THAT(error_log(), HasSubstr(" big.pbo: "));
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  manifest_url = nginx->url("/build/manifest.json");
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(target), big);
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("206 range=bytes=4194304-")));
}

// Also for a name so long that "<name>.part" would not fit the file system: its partial file has a shorter
// name in the same folder, under which it is resumed.
TEST_F(Resume, AStopDuringADownloadKeepsThePartialFileForTheResume) {
  folder = "slow";  // 4 MiB/s, so that the stop comes in the middle
  manifest_url = nginx->url("/slow/manifest.json");
  for (const std::size_t name_length : {std::size_t{7}, std::size_t{251}, std::size_t{255}}) {
    SCOPED_TRACE(name_length);
    const std::string name = std::string(name_length - 4, 'n') + ".pbo";
    entries = json::array();
    add_file("@CF/addons/" + name, big, "big.pbo");
    publish();
    const auto target = build_file("@CF/addons/" + name);
    stop_requested = false;
    app.on_event = [&](const json& event) {
      if (event.contains("mods") && event["mods"][0]["s"] == "load" && event["mods"][0]["p"] > 0) stop_requested = true;
    };
    const auto stopped = run();
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), "Проверка остановлена");
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);  // the partial file alone
    EXPECT_TRUE(left[0].filename().string().ends_with(".part")) << left[0];
    const auto kept = std::filesystem::file_size(left[0]);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, big.size());

    stop_requested = false;
    app.on_event = nullptr;
    const auto resumed = run();
    ASSERT_TRUE(resumed.ok()) << resumed.error();
    EXPECT_EQ(test::read_file(target), big);
    EXPECT_FALSE(std::filesystem::exists(left[0]));
    EXPECT_THAT(file_requests().back(), HasSubstr("206 range=bytes=" + std::to_string(kept) + "-"));
    test::remove_tree(game / "!KovaltOrska");
  }
}

// Another program writes into the partial file while the download runs: on Windows it cannot (the file is
// held from its first byte until it is in place); on Linux what is on disk then is not what was verified,
// and it never replaces the target when that shows in its length.
TEST_F(Resume, APartialFileThatSomeoneElseWritesToIsNeverPutInPlace) {
  folder = "slow";
  manifest_url = nginx->url("/slow/manifest.json");
  add_file("@CF/addons/big.pbo", big);
  const struct {
    const char* how;
    std::ios::openmode mode;
  } writers[] = {
      {"appends", std::ios::binary | std::ios::app},
#ifdef _WIN32  // Linux has no way to keep another program from writing over what was hashed
      {"overwrites its start", std::ios::binary | std::ios::in | std::ios::out},
#endif
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.how);
    std::filesystem::remove(partial);
    test::write_file(target, "old");
    bool tried = false;
    bool wrote = false;
    app.on_event = [&](const json& event) {
      if (tried || !event.contains("mods") || event["mods"][0]["s"] != "load" || event["mods"][0]["p"] == 0) return;
      tried = true;
      std::fstream other(partial, writer.mode);
      other << pattern_bytes(big.size(), 9);
      other.flush();
      wrote = other.good();
    };
    const auto result = run();
    ASSERT_TRUE(tried);
#ifdef _WIN32
    EXPECT_FALSE(wrote) << "the partial file is held";
#endif
    if (wrote) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), "big.pbo пришёл не целиком, жмите ещё раз");
      EXPECT_EQ(test::read_file(target), "old");
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(test::read_file(target), big);
    }
  }
}

TEST_F(Resume, AStopDuringHashingSavesTheEntriesOfTheFilesAlreadyHashed) {
  const std::string parts[] = {pattern_bytes(kMiB, 1), pattern_bytes(kMiB, 2), pattern_bytes(4 * kMiB, 3)};
  for (int i = 0; i < 3; ++i) {
    const std::string path = "@CF/addons/" + std::to_string(i) + ".pbo";
    add_file(path, parts[i]);
    test::write_file(build_file(path), parts[i]);
  }
  // Each event waits out the throttle, so every hashed chunk is seen; stop once the third file is read.
  app.on_event = [&](const json& event) {
    std::this_thread::sleep_for(std::chrono::milliseconds(125));
    if (event.contains("progress") && event["progress"].get<double>() > 0.4) stop_requested = true;
  };
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Проверка остановлена");
  const auto cache = load_hash_cache(data / "hashes.json");
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_TRUE(cache.find("@cf/addons/0.pbo") && cache.find("@cf/addons/1.pbo"));
  EXPECT_TRUE(file_requests().empty());
}

}  // namespace
}  // namespace kovalt

// Bodies written and hashed in chunks: every length around a chunk arrives whole and verified, and a
// transfer that breaks or is stopped anywhere keeps exactly the bytes that came and the old target.
#include "build_fixture.h"

#include "host/stop_flag.h"
#include "support/cutting_http_server.h"
#include "sync/download.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

using ::testing::HasSubstr;

// One mod @CF. target is the final file, and partial is the same path with ".part", where a
// download collects its bytes.
class DownloadBody : public test::BuildFixture {
 protected:
  DownloadBody() { mods = {{"@CF", "", ""}}; }
  // stop_requested is shared state that outlives a test. Reset here, it cannot stop later tests at
  // once after the stop test has set it.
  void TearDown() override { stop_requested = false; }

  const std::filesystem::path target = build_file("@CF/addons/big.pbo");
  const std::filesystem::path partial = build_file("@CF/addons/big.pbo.part");
};

TEST_F(DownloadBody, BodiesOfEveryLengthAroundAChunkArriveWholeAndVerified) {
  // Lengths on both sides of each chunk boundary, plus 0. Each file's pattern is seeded by its
  // size, so no two bodies are alike.
  const std::size_t sizes[] = {0, 1, kBodyChunkSize - 1, kBodyChunkSize, kBodyChunkSize + 1, 3 * kBodyChunkSize + 5};
  for (const std::size_t size : sizes)
    add_file("@CF/addons/" + std::to_string(size) + ".pbo", test::pattern_bytes(size, static_cast<unsigned>(size)));
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  for (const std::size_t size : sizes)
    EXPECT_EQ(test::read_file(build_file("@CF/addons/" + std::to_string(size) + ".pbo")),
              test::pattern_bytes(size, static_cast<unsigned>(size)))
        << size;
}

TEST_F(DownloadBody, ATransferBrokenAnywhereKeepsWhatCameAndTheOldTargetUntilTheResumeCompletes) {
  const std::string body = test::pattern_bytes(3 * kBodyChunkSize + 5, 3);
  add_file("@CF/addons/big.pbo", body);
  publish();
  const std::string manifest = test::read_file(stored("manifest.json"));
  // For each cut, any partial file is removed first and the target is reset to "old".
  for (const std::size_t cut : {std::size_t{1}, kBodyChunkSize - 1, kBodyChunkSize + 1, 2 * kBodyChunkSize + 5}) {
    const std::string label = "cut after " + std::to_string(cut) + " bytes";
    std::filesystem::remove(partial);
    test::write_file(target, "old");
    {
      // The manifest is served whole, but big.pbo ends after `cut` bytes, so the download breaks
      // at that offset.
      test::CuttingHttpServer cutting(
          {{"/build/manifest.json", {manifest, manifest.size()}}, {"/build/big.pbo", {body, cut}}});
      manifest_url = cutting.url("/build/manifest.json");
      const auto broken = run();
      ASSERT_FALSE(broken.ok()) << label;
      EXPECT_EQ(broken.error(), "Связь оборвалась, докачаю при следующей проверке") << label;
      EXPECT_EQ(test::read_file(partial), body.substr(0, cut)) << label;
      EXPECT_EQ(test::read_file(target), "old") << label;
    }
    // Back to the full server. The resumed request must ask for the bytes from `cut` onward and
    // get 206.
    manifest_url = nginx->url("/build/manifest.json");
    const auto resumed = run();
    ASSERT_TRUE(resumed.ok()) << label << ": " << resumed.error();
    EXPECT_EQ(test::read_file(target), body) << label;
    EXPECT_THAT(file_requests().back(), HasSubstr("206 range=bytes=" + std::to_string(cut) + "-")) << label;
  }
}

TEST_F(DownloadBody, AStopKeepsExactlyTheBytesThatCameAndTheOldTarget) {
  // The slow folder is served at 4 MiB/s, so a 10 MiB body is still arriving when the stop comes.
  folder = "slow";  // 4 MiB/s, so that the stop comes in the middle
  manifest_url = nginx->url("/slow/manifest.json");
  const std::string body = test::pattern_bytes(10 << 20, 5);
  add_file("@CF/addons/big.pbo", body);
  test::write_file(target, "old");
  // The stop is set at the first event showing the mod loading with progress above 0, so some
  // bytes have already been written to the partial file.
  app.on_event = [&](const nlohmann::json& event) {
    if (event.contains("mods") && event["mods"][0]["s"] == "load" && event["mods"][0]["p"] > 0) stop_requested = true;
  };
  const auto stopped = run();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "Проверка остановлена");
  const std::string kept = test::read_file(partial);
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), body.size());
  // What is kept is exactly a prefix of the body, and the target is untouched.
  EXPECT_EQ(kept, body.substr(0, kept.size()));
  EXPECT_EQ(test::read_file(target), "old");
}

}  // namespace
}  // namespace kovalt

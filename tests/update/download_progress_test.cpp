/*
 * Checks that download progress is reported as the share of the announced length received so far,
 * no more than once in each stretch of over 120 ms. It also checks that nothing is reported when
 * the length is unknown or zero, and that a clock moving backwards counts as no time passing.
 */
#include "update/download_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovalt {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadProgress::Clock;

// Feeds chunks of 10 bytes of a 1000-byte body every `step`, from `start` + `step` on.
std::vector<std::pair<long, double>> events(std::optional<std::uint64_t> total, int chunks = 100) {
  const Clock::time_point start{};
  DownloadProgress progress(start);
  std::vector<std::pair<long, double>> out;
  for (int i = 1; i <= chunks; ++i) {
    const auto now = start + i * 10ms;
    if (auto fraction = progress.on_chunk(10, total, now))
      out.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count(), *fraction);
  }
  return out;
}

TEST(DownloadProgress, ReportsAtMostOncePer120Milliseconds) {
  // The first report comes at 130 ms, the first 10 ms step past 120 ms, with 130 of 1000 bytes
  // (0.13). Each later report is 130 ms after the one before, so the waiting time starts over at
  // each report.
  const std::vector<std::pair<long, double>> expected = {{130, 0.13}, {260, 0.26}, {390, 0.39}, {520, 0.52},
                                                         {650, 0.65}, {780, 0.78}, {910, 0.91}};
  const auto got = events(1000);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, expected[i].first);
    EXPECT_DOUBLE_EQ(got[i].second, expected[i].second);
  }
}

TEST(DownloadProgress, StaysSilentWithoutAnnouncedLength) {
  EXPECT_TRUE(events(std::nullopt).empty());
  // A length of zero is treated like an unknown length.
  EXPECT_TRUE(events(0).empty());
}

TEST(DownloadProgress, ClockGoingBackCountsAsNoTimePassed) {
  const Clock::time_point start = Clock::time_point{} + 1s;
  DownloadProgress progress(start);
  EXPECT_FALSE(progress.on_chunk(1, 4, start - 500ms));
  EXPECT_FALSE(progress.on_chunk(1, 4, start + 120ms));  // exactly 120 ms is not more than 120 ms
  // Chunks that came in while no report was due still add up: after three 1-byte chunks of 4, the
  // fraction is 0.75.
  EXPECT_EQ(progress.on_chunk(1, 4, start + 121ms), 0.75);  // every chunk so far counts
}

}  // namespace
}  // namespace kovalt

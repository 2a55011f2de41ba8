/*
 * Tests the sync progress event's JSON form, its done/total fraction, the throttling of unforced
 * events, the download speed measure and a mod's display name. Events are captured by
 * test::EventApp. The tests set SyncProgress's public fields (done, total, speed, last_emit,
 * speed_since) directly before calling the free functions.
 */
#include "sync/progress.h"

#include "build_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace kovalt {
namespace {

using nlohmann::json;

TEST(SyncProgressEvent, HasTheProgressFormWithSortedMembers) {
  test::EventApp app;
  // A NaN fraction for a mod is written as null. Members come out in sorted key order, and each
  // mod as dir, p, s.
  SyncProgress progress(app, {{"@CF", "check", 0.5}, {"@X", "wait", std::numeric_limits<double>::quiet_NaN()}},
                        "Проверяю файлы");
  progress.total = 4;
  progress.done = 1;
  progress.speed = 2.5;
  emit_sync_progress(progress, true);
  ASSERT_EQ(app.events().size(), 1u);
  // progress is done over total: 1 of 4 gives 0.25.
  EXPECT_EQ(app.events()[0].dump(),
            R"({"mods":[{"dir":"@CF","p":0.5,"s":"check"},{"dir":"@X","p":null,"s":"wait"}],"progress":0.25,)"
            R"("speed":2.5,"text":"Проверяю файлы"})");
}

TEST(SyncProgressEvent, FractionIsZeroWithoutTotalAndNeverAboveOne) {
  test::EventApp app;
  SyncProgress progress(app, {}, "");
  // Each tuple is done, total and the expected fraction. A zero total gives 0, not a division by
  // zero, and 11 of 10 is held at 1.
  const std::tuple<std::uint64_t, std::uint64_t, double> cases[] = {{0, 0, 0.0}, {5, 0, 0.0}, {11, 10, 1.0}};
  for (const auto& [done, total, fraction] : cases) {
    progress.done = done;
    progress.total = total;
    emit_sync_progress(progress, true);
    EXPECT_EQ(app.events().back()["progress"], fraction) << done << "/" << total;
  }
}

TEST(SyncProgressEvent, UnforcedEventsWaitOneHundredTwentyMilliseconds) {
  test::EventApp app;
  SyncProgress progress(app, {}, "");
  emit_sync_progress(progress, false);  // the first one may go at once
  EXPECT_EQ(app.events().size(), 1u);
  // Right after an event, an unforced one is dropped while a forced one still goes.
  emit_sync_progress(progress, false);
  EXPECT_EQ(app.events().size(), 1u);
  emit_sync_progress(progress, true);
  EXPECT_EQ(app.events().size(), 2u);
  // Setting last_emit back stands for elapsed time: 50 ms is under the 120 ms wait, and 121 ms is
  // past it.
  progress.last_emit = SyncProgress::Clock::now() - std::chrono::milliseconds(50);
  emit_sync_progress(progress, false);
  EXPECT_EQ(app.events().size(), 2u);
  progress.last_emit = SyncProgress::Clock::now() - std::chrono::milliseconds(121);
  emit_sync_progress(progress, false);
  EXPECT_EQ(app.events().size(), 3u);
  progress.last_emit = SyncProgress::Clock::now() + std::chrono::seconds(1);  // a clock that went back
  emit_sync_progress(progress, false);
  EXPECT_EQ(app.events().size(), 3u);
}

TEST(DownloadSpeed, IsMeasuredOverSamplesLongerThanHalfASecond) {
  test::EventApp app;
  SyncProgress progress(app, {}, "");
  progress.speed_since = SyncProgress::Clock::now() - std::chrono::milliseconds(100);
  // A 100 ms sample is too short, so the bytes are only added up and speed stays 0.
  count_download_speed(progress, 1 << 20);
  EXPECT_EQ(progress.speed, 0);
  EXPECT_EQ(progress.speed_bytes, 1u << 20);
  progress.speed_since = SyncProgress::Clock::now() - std::chrono::seconds(2);
  count_download_speed(progress, 3 << 20);
  EXPECT_NEAR(progress.speed, 2.0, 0.01);  // 4 MiB in 2 s
  EXPECT_EQ(progress.speed_bytes, 0u);
  // After a measurement the sample starts over: the byte count goes to 0 and speed_since to about
  // now.
  EXPECT_LT(SyncProgress::Clock::now() - progress.speed_since, std::chrono::seconds(1));
}

TEST(ModDisplayName, DropsEveryLeadingAt) {
  // Only the leading @ signs go. A trailing one stays, and a name made only of @ becomes empty.
  EXPECT_EQ(mod_display_name("@@CF@"), "CF@");
  EXPECT_EQ(mod_display_name("CF"), "CF");
  EXPECT_EQ(mod_display_name("@@"), "");
}

}  // namespace
}  // namespace kovalt

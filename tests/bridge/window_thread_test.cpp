// Work for the window thread: from another thread it waits for the window's loop; on the window thread
// itself it runs at once, so that an inline command that needs the window thread (a link handed to the
// system, a dialog) can call on it while the loop is busy running that very command.
#include "platform/window_thread.h"
#include "platform/window_thread_call.h"
#include "support/recording_app.h"

#include <gtest/gtest.h>

#include <thread>

namespace kovalt::platform {
namespace {

TEST(WindowThread, WorkFromElsewhereRunsLaterOnTheWindowThread) {
  test::RecordingApp app;
  const auto& window = app.window.window_thread();
  EXPECT_FALSE(window.is_current());
  const auto ran_on = call_on_window_thread(app, [] { return std::this_thread::get_id(); });
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(call_on_window_thread(app, [&] { return window.is_current(); }));

  // Posted work waits for the loop, also when posted from the window thread itself.
  std::vector<int> order;
  app.run_on_window_thread([&] {
    window.post([&] { order.push_back(2); });
    order.push_back(1);
  });
  ASSERT_TRUE(app.window.drain());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(WindowThread, AnInlineCommandCallingOnItsOwnThreadIsNotBlocked) {
  test::RecordingApp app;
  bool answered = false;
  // As the shell runs an inline command: from the loop of the window thread.
  app.window.window_thread().post(
      [&] { answered = call_on_window_thread(app, [&] { return app.window.window_thread().is_current(); }); });
  ASSERT_TRUE(app.window.drain()) << "the window thread waits for itself";
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace kovalt::platform

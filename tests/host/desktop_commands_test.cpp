// The commands that reach the desktop: clipboard, link opener and folder dialog, on a real GTK loop.
#include "host/copy_text.h"
#include "host/game_folder.h"
#include "host/open_link.h"

#include "deployment.h"
#include "gtk_app.h"
#include "platform/window_thread_call.h"
#include "platform/url_opener.h"
#include "support/named_process.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <thread>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

// Counts the hand-overs to the window thread, so a refusal can be seen to reach nothing.
class CountingApp : public test::RecordingApp {
 public:
  void run_on_window_thread(std::function<void()>) override { ++handed_over; }
  int handed_over = 0;
};

TEST(CopyText, RefusesAnythingButOneToTwentyDigits) {
  CountingApp app;
  for (const std::string text : {"", "123456789012345678901", "-1", "12 3", "12a", "١٢٣", "1\n"}) {
    const auto result = copy_text(app, text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), "Нечего копировать") << text;
  }
  EXPECT_EQ(app.handed_over, 0);
}

TEST(CopyText, PutsTheDigitsOnTheClipboard) {
  auto& app = test::GtkApp::instance();
  for (const std::string text : {"76561198000000017", "12345678901234567890", "7"}) {
    EXPECT_EQ(copy_text(app, text).value(), nullptr);
    const std::string on_clipboard = platform::call_on_window_thread(app, [] {
      gchar* held = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
      std::string copy = held ? held : "<nothing>";
      g_free(held);
      return copy;
    });
    EXPECT_EQ(on_clipboard, text);
  }
}

TEST(OpenLink, RefusesUnknownLinks) {
  CountingApp app;
  for (const std::string what : {"Site", "ws:", "ws:12a", "ws:-1", "ws: 1", "WS:1", "discord ", ""}) {
    const auto result = open_link(app, what);
    ASSERT_FALSE(result.ok()) << what;
    EXPECT_EQ(result.error(), "Ссылки пока нет") << what;
  }
  EXPECT_EQ(app.handed_over, 0);
}

// The system's handler for https and steam links is a recording script registered through the XDG
// desktop-entry files, as a browser or Steam would be. GLib reads the XDG folders once per process, so
// this runs in a fresh one.
void open_links_through_a_recording_handler() {
  test::TempDir dir;
  test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  test::ScopedEnv data_dirs("XDG_DATA_DIRS", (dir / "none").string());
  const auto handler = dir / "handler";
  test::write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir / "opened").string() + "'\n");
  fs::permissions(handler, fs::perms::owner_all);
  test::write_file(dir / "data" / "applications" / "kovalt-test-handler.desktop",
                   "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + handler.string() +
                       " %u\nMimeType=x-scheme-handler/steam;x-scheme-handler/https;\n");
  test::write_file(dir / "config" / "mimeapps.list",
                   "[Default Applications]\nx-scheme-handler/steam=kovalt-test-handler.desktop\n"
                   "x-scheme-handler/https=kovalt-test-handler.desktop\n");

  auto& app = test::GtkApp::instance();
  std::string expected;
  for (const auto& [what, link] : {std::pair<std::string, std::string>{"ws:00123", "steam://url/CommunityFilePage/00123"},
                                   {"site", deployment::site_url},
                                   {"discord", deployment::discord_url}}) {
    const auto result = open_link(app, what);
    ASSERT_TRUE(result.ok()) << what << ": " << result.error();
    EXPECT_EQ(result.value(), nullptr);
    expected += link + "\n";
    std::string opened;
    for (int i = 0; i < 500 && opened != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      opened = fs::exists(dir / "opened") ? test::read_file(dir / "opened") : "";
    }
    EXPECT_EQ(opened, expected);
  }
  EXPECT_FALSE(platform::open_url(app, "kovalt-no-handler://x").ok()) << "no handler is an error";
}

TEST(OpenLink, HandsTheLinksToTheSystemsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        open_links_through_a_recording_handler();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The folder dialog's window, once it is shown.
GtkWidget* shown_folder_dialog() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_WIDGET(item->data);
  g_list_free(toplevels);
  return found;
}

// Runs pick_dir as its task would and calls `answer` on the window thread while the dialog is shown, until
// it says that it answered; returns the reply.
CommandResult pick_with(const std::function<bool(GtkWidget*)>& answer) {
  auto& app = test::GtkApp::instance();
  auto reply = std::async(std::launch::async, [&app] { return pick_dir(app); });
  // The first dialog of a run may wait seconds on the session bus and file system monitors; a loaded
  // machine stretches that further.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool answered = platform::call_on_window_thread(app, [&] {
      GtkWidget* dialog = shown_folder_dialog();
      if (!dialog) return false;
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Папка DayZ");
      EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
      return answer(dialog);
    });
    if (answered) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reply.wait_for(std::chrono::seconds(30)) != std::future_status::ready) ADD_FAILURE() << "no reply";
  return reply.get();
}

TEST(PickDir, RepliesTheChosenFolder) {
  test::TempDir dir;
  fs::create_directories(dir / "Мои игры" / "DayZ");
  const auto chosen = dir / "Мои игры" / "DayZ";
  bool navigated = false;
  const auto result = pick_with([&](GtkWidget* dialog) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    if (!navigated) navigated = gtk_file_chooser_set_current_folder(chooser, chosen.c_str());
    // The dialog takes the folder over asynchronously; answer once it shows it.
    gchar* shown = gtk_file_chooser_get_filename(chooser);
    const bool ready = shown && chosen == shown;
    g_free(shown);
    if (ready) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return ready;
  });
  EXPECT_EQ(result.value(), chosen.string());
}

TEST(PickDir, CancelledIsNull) {
  const auto result = pick_with([](GtkWidget* dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_EQ(result.value(), nullptr);
}

}  // namespace
}  // namespace kovalt

// The host side of the page's bridge: which posted messages become calls, and how answers and events
// reach the page whatever text they carry.
#include "platform/page_bridge.h"
#include "platform/page_origin.h"
#include "platform/window_thread_call.h"
#include "support/recording_app.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace kovalt::platform {
namespace {

constexpr std::string_view kToken = "5eed";

// A script text made by reply_script or event_script is a call whose arguments are JSON; read them back.
nlohmann::json script_arguments(const std::string& script, std::string_view function) {
  const std::string call = "window.__KOVALT_HOST__." + std::string(function) + "(";
  const auto start = script.find(call);
  EXPECT_NE(start, std::string::npos) << script;
  EXPECT_TRUE(script.ends_with(")")) << script;
  const auto inner = script.substr(start + call.size(), script.size() - start - call.size() - 1);
  return nlohmann::json::parse("[" + inner + "]");
}

TEST(PageBridge, WellFormedMessagesWithTheToken) {
  const auto call = parse_page_message(
      R"({"token":"5eed","kind":"invoke","id":7,"cmd":"sync","args":{"dir":"C:\\Игры","quick":true}})", kToken);
  ASSERT_TRUE(call && std::holds_alternative<PageCall>(*call));
  const auto& c = std::get<PageCall>(*call);
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.command, "sync");
  EXPECT_EQ(c.args, (nlohmann::json{{"dir", "C:\\Игры"}, {"quick", true}}));

  const auto no_args = parse_page_message(R"({"token":"5eed","kind":"invoke","id":1,"cmd":"get_config"})", kToken);
  ASSERT_TRUE(no_args && std::holds_alternative<PageCall>(*no_args));
  EXPECT_EQ(std::get<PageCall>(*no_args).args, nlohmann::json::object());

  const auto drag = parse_page_message(R"({"token":"5eed","kind":"drag"})", kToken);
  ASSERT_TRUE(drag && std::holds_alternative<DragRequest>(*drag));
}

TEST(PageBridge, AnyOtherMessageIsDroppedWithoutHarm) {
  const char* messages[] = {
      "",
      "not json",
      "[1,2]",
      R"("text")",
      "null",
      R"({"kind":"invoke","id":1,"cmd":"launch","args":{}})",
      R"({"token":"guess","kind":"invoke","id":1,"cmd":"launch","args":{}})",
      R"({"token":"","kind":"drag"})",
      // A token, kind, id or command of another type than the page script sends.
      R"({"token":null,"kind":"invoke","id":1,"cmd":"launch"})",
      R"({"token":5,"kind":"invoke","id":1,"cmd":"launch"})",
      R"({"token":["5eed"],"kind":"drag"})",
      R"({"token":{"a":1},"kind":"drag"})",
      R"({"token":"5eed","kind":null,"id":1,"cmd":"launch"})",
      R"({"token":"5eed","kind":1})",
      R"({"token":"5eed","kind":"other","id":1,"cmd":"launch"})",
      R"({"token":"5eed","kind":"invoke","cmd":"launch"})",
      R"({"token":"5eed","kind":"invoke","id":"1","cmd":"launch"})",
      R"({"token":"5eed","kind":"invoke","id":1.5,"cmd":"launch"})",
      R"({"token":"5eed","kind":"invoke","id":null,"cmd":"launch"})",
      R"({"token":"5eed","kind":"invoke","id":1})",
      R"({"token":"5eed","kind":"invoke","id":1,"cmd":5})",
      R"({"token":"5eed","kind":"invoke","id":1,"cmd":null})",
  };
  for (const char* text : messages) EXPECT_FALSE(parse_page_message(text, kToken)) << text;
  // Arguments nested deeper than any reader of the launcher takes (a writer would recurse through them).
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(parse_page_message(R"({"token":"5eed","kind":"invoke","id":1,"cmd":"save_settings","args":{"v":)" +
                                      deep + "}}",
                                  kToken));
}

TEST(PageBridge, RepliesAndEventsCarryAnyTextIntact) {
  const std::string hostile = "\"); alert(1); (\"</script>\u2028\u2029\\\n";
  EXPECT_EQ(script_arguments(reply_script(3, true, {{"text", hostile}}), "settle"),
            (nlohmann::json{3, true, {{"text", hostile}}}));
  EXPECT_EQ(script_arguments(reply_script(4, false, hostile), "settle"), (nlohmann::json{4, false, hostile}));
  EXPECT_EQ(script_arguments(event_script(hostile, 0.5), "emit"), (nlohmann::json{hostile, 0.5}));
  // Bytes that are not UTF-8 (a file name from the system) are replaced instead of losing the answer.
  EXPECT_EQ(script_arguments(reply_script(5, false, std::string("bad \xff byte")), "settle"),
            (nlohmann::json{5, false, "bad \xEF\xBF\xBD byte"}));
  // Object keys reach the page in the order the value holds them.
  nlohmann::ordered_json ordered;
  ordered["ok"] = true;
  ordered["name"] = "x";
  const std::string script = reply_script(6, true, ordered);
  EXPECT_LT(script.find("\"ok\""), script.find("\"name\""));
}

// Drives the bridge as a web view does: messages arrive on the window thread, inside the view's handler,
// and what the bridge posts runs from that thread's loop.
class BridgeReceive : public ::testing::Test {
 protected:
  std::string message(const std::string& kind, const nlohmann::json& rest = nlohmann::json::object()) {
    nlohmann::json m = rest;
    m["token"] = bridge.token();
    m["kind"] = kind;
    return m.dump();
  }
  // Hands the message over inside a handler of the view and waits until what it caused has run.
  void receive(const std::string& text) {
    on_window_thread([&] { bridge.take_message(text, app); });
    ASSERT_TRUE(app.window.drain());
  }
  void on_window_thread(std::function<void()> fn) {
    ASSERT_TRUE(platform::call_on_window_thread(app, [&] {
      fn();
      return true;
    }));
  }
  void TearDown() override { EXPECT_TRUE(app.window.drain()); }
  std::vector<std::string> page_scripts() {
    EXPECT_TRUE(app.window.drain());
    std::lock_guard lock(mutex);
    return scripts;
  }

  test::RecordingApp app;
  std::mutex mutex;
  std::vector<InvokeMessage> calls;
  std::vector<std::string> scripts;
  int drags = 0;
  bool outside_window_thread = false;
  PageBridge bridge{
      [this](InvokeMessage& m) {
        outside_window_thread |= !app.window.window_thread().is_current();
        calls.push_back(m);
        return m.name != "unknown";
      },
      kWebView2PageOrigin,
      PageView{[this](std::function<void()> fn) { return app.window.window_thread().post(std::move(fn)); },
               [this](const std::string& script) {
                 outside_window_thread |= !app.window.window_thread().is_current();
                 std::lock_guard lock(mutex);
                 scripts.push_back(script);
               },
               [this] {
                 outside_window_thread |= !app.window.window_thread().is_current();
                 ++drags;
               }}};
};

TEST_F(BridgeReceive, CallsReachTheHandlerAndTheirAnswersThePage) {
  receive(message("invoke", {{"id", 11}, {"cmd", "copy_text"}, {"args", {{"t", "привет"}}}}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "copy_text");
  EXPECT_EQ(calls[0].args, (nlohmann::json{{"t", "привет"}}));
  EXPECT_EQ(calls[0].app, &app);
  EXPECT_TRUE(page_scripts().empty()) << "the handler answers when it is done";
  // A task answers from a thread of its own.
  std::thread([reply = calls[0].reply] { reply->resolve("done"); }).join();
  ASSERT_EQ(page_scripts().size(), 1u);
  EXPECT_EQ(script_arguments(page_scripts()[0], "settle"), (nlohmann::json{11, true, "done"}));

  receive(message("invoke", {{"id", 12}, {"cmd", "unknown"}}));
  ASSERT_EQ(page_scripts().size(), 2u);
  EXPECT_EQ(script_arguments(page_scripts()[1], "settle"), (nlohmann::json{12, false, "Command unknown not found"}));
  std::thread([this] { bridge.emit("sync", {{"phase", "check"}}); }).join();
  ASSERT_EQ(page_scripts().size(), 3u);
  EXPECT_EQ(script_arguments(page_scripts()[2], "emit"), (nlohmann::json{"sync", {{"phase", "check"}}}));
  EXPECT_EQ(drags, 0);
  EXPECT_FALSE(outside_window_thread) << "commands, scripts and drags run on the window thread";
}

// A web view allows no nested message loop inside its handlers (a command may open a dialog, a drag runs
// the system's move loop): the message is only taken there, and handled after the handler returned.
TEST_F(BridgeReceive, MessagesAreHandledAfterTheViewsHandlerReturned) {
  for (const auto& text :
       {message("invoke", {{"id", 1}, {"cmd", "open_link"}, {"args", {{"what", "site"}}}}), message("drag")}) {
    bool handled_inside = true;
    on_window_thread([&] {
      bridge.take_message(text, app);
      handled_inside = !calls.empty() || drags > 0;
    });
    EXPECT_FALSE(handled_inside) << text;
    ASSERT_TRUE(app.window.drain());
    EXPECT_EQ(calls.size() + drags, 1u) << text;
    calls.clear();
    drags = 0;
  }
  EXPECT_FALSE(outside_window_thread);
}

// Each new document numbers its calls from 1 again, while answers to the calls of the one before (a build
// check, a status query) still arrive: they must not settle the new document's calls.
TEST_F(BridgeReceive, AnswersToAnEarlierDocumentAreDropped) {
  receive(message("invoke", {{"id", 1}, {"cmd", "sync"}}));
  receive(message("invoke", {{"id", 2}, {"cmd", "query_server"}}));
  receive(message("invoke", {{"id", 3}, {"cmd", "pick_dir"}}));
  const auto sync = calls[0].reply, query = calls[1].reply, pick = calls[2].reply;
  on_window_thread([&] {
    query->resolve("answered before the reload, delivered after it");
    bridge.page_loaded();
  });
  receive(message("invoke", {{"id", 1}, {"cmd", "get_config"}}));
  std::thread([&] { sync->resolve("old"); }).join();
  pick->reject("old");
  calls[3].reply->resolve("new");
  bridge.emit("sync", 1.0);
  const auto scripts = page_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(script_arguments(scripts[0], "settle"), (nlohmann::json{1, true, "new"}));
  EXPECT_EQ(script_arguments(scripts[1], "emit"), (nlohmann::json{"sync", 1.0})) << "events go to every document";
}

TEST_F(BridgeReceive, DragStartsAMoveAndStrangersGetNothing) {
  receive(message("drag"));
  EXPECT_EQ(drags, 1);
  receive(R"({"token":null,"kind":"invoke","id":1,"cmd":"launch"})");
  receive(R"({"token":"forged","kind":"drag"})");
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(page_scripts().empty());
}

TEST(PageBridgeScript, CarriesTokenAndOriginAsLiterals) {
  const PageBridge bridge([](InvokeMessage&) { return true; }, kWebView2PageOrigin, PageView{});
  const std::string& script = bridge.page_script();
  EXPECT_NE(script.find("\"" + bridge.token() + "\""), std::string::npos);
  EXPECT_NE(script.find("\"http://kovalt.localhost/\""), std::string::npos);
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
  const PageBridge other([](InvokeMessage&) { return true; }, kWebView2PageOrigin, PageView{});
  EXPECT_NE(bridge.token(), other.token()) << "every run has a token of its own";
  EXPECT_GE(bridge.token().size(), 16u);
}

}  // namespace
}  // namespace kovalt::platform

// The host side of the page's bridge: which posted messages become calls, and how answers and events
// reach the page whatever text they carry.
#include "platform/page_bridge.h"
#include "platform/page_origin.h"
#include "support/recording_app.h"

#include <gtest/gtest.h>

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

// Drives the bridge with a real message of its own page script's shape.
class BridgeReceive : public ::testing::Test {
 protected:
  std::string message(const std::string& kind, const nlohmann::json& rest = nlohmann::json::object()) {
    nlohmann::json m = rest;
    m["token"] = bridge.token();
    m["kind"] = kind;
    return m.dump();
  }
  void receive(const std::string& text) {
    bridge.receive(
        text, app, [this](std::string script) { scripts.push_back(std::move(script)); }, [this] { ++drags; });
  }

  std::vector<InvokeMessage> calls;
  PageBridge bridge{[this](InvokeMessage& m) {
                      calls.push_back(m);
                      return m.name != "unknown";
                    },
                    kWebView2PageOrigin};
  test::RecordingApp app;
  std::vector<std::string> scripts;
  int drags = 0;
};

TEST_F(BridgeReceive, CallsReachTheHandlerAndTheirAnswersThePage) {
  receive(message("invoke", {{"id", 11}, {"cmd", "copy_text"}, {"args", {{"t", "привет"}}}}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "copy_text");
  EXPECT_EQ(calls[0].args, (nlohmann::json{{"t", "привет"}}));
  EXPECT_EQ(calls[0].app, &app);
  EXPECT_TRUE(scripts.empty()) << "the handler answers when it is done";
  calls[0].reply->resolve("done");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(script_arguments(scripts[0], "settle"), (nlohmann::json{11, true, "done"}));

  receive(message("invoke", {{"id", 12}, {"cmd", "unknown"}}));
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(script_arguments(scripts[1], "settle"), (nlohmann::json{12, false, "Command unknown not found"}));
  EXPECT_EQ(drags, 0);
}

TEST_F(BridgeReceive, DragStartsAMoveAndStrangersGetNothing) {
  receive(message("drag"));
  EXPECT_EQ(drags, 1);
  receive(R"({"token":null,"kind":"invoke","id":1,"cmd":"launch"})");
  receive(R"({"token":"forged","kind":"drag"})");
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(scripts.empty());
}

TEST(PageBridgeScript, CarriesTokenAndOriginAsLiterals) {
  const PageBridge bridge([](InvokeMessage&) { return true; }, kWebView2PageOrigin);
  const std::string& script = bridge.page_script();
  EXPECT_NE(script.find("\"" + bridge.token() + "\""), std::string::npos);
  EXPECT_NE(script.find("\"http://kovalt.localhost/\""), std::string::npos);
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
  const PageBridge other([](InvokeMessage&) { return true; }, kWebView2PageOrigin);
  EXPECT_NE(bridge.token(), other.token()) << "every run has a token of its own";
  EXPECT_GE(bridge.token().size(), 16u);
}

}  // namespace
}  // namespace kovalt::platform

/*
 * Turns messages posted by our page into command calls or window drags, and carries answers and
 * events back as script texts. take_message only posts work to the window loop, where handle
 * checks the text against the token and either begins a drag or hands an InvokeMessage with a
 * ScriptReply to the handler. Answers pass through send_reply, which drops them once load_ has
 * moved past the count taken with the message. Events go through send and are not filtered by
 * load.
 */
#include "platform/page_bridge.h"

#include "platform/json_nesting.h"
#include "platform/page_bridge_script.h"

#include <random>
#include <sstream>

namespace kovalt::platform {

namespace {

// Four values from std::random_device written in hex one after another; only the page script's
// closure learns them.
std::string random_token() {
  std::random_device device;
  std::ostringstream out;
  for (int i = 0; i < 4; ++i) out << std::hex << device();
  return out.str();
}

// Text that is not valid UTF-8 is replaced rather than refused, so a reply always reaches the page.
template <class Json>
std::string json_for_script(const Json& value) {
  // Indent -1 gives compact text, and ensure_ascii false keeps non-ASCII characters as UTF-8
  // instead of escapes.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Null both when the key is missing and when it holds a non-string, so callers test presence and
// type at once.
const nlohmann::json* string_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? &*found : nullptr;
}

// Answers from any thread go to the page through the window thread's loop.
class ScriptReply final : public Reply {
 public:
  using Send = std::function<void(std::string script)>;
  // The id is the page's own call number, echoed in the reply so the page's settle finds the
  // matching pending promise.
  ScriptReply(Send send, long long id) : send_(std::move(send)), id_(id) {}
  void resolve(const nlohmann::ordered_json& value) override { send_(reply_script(id_, true, value)); }
  void reject(const std::string& error) override { send_(reply_script(id_, false, error)); }

 private:
  Send send_;
  long long id_;
};

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text, std::string_view token) {
  // The nesting limit is checked on the raw text first, so very deep input never reaches the
  // parser.
  if (!json_nesting_within_limit(text)) return std::nullopt;
  // With exceptions off, unparsable text yields a discarded value, which fails the object test
  // below.
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto* sent_token = string_member(message, "token");
  const auto* kind = string_member(message, "kind");
  if (!sent_token || sent_token->get_ref<const std::string&>() != token || !kind) return std::nullopt;
  // A drag message needs nothing beyond a matching token and its kind.
  if (*kind == "drag") return DragRequest{};
  if (*kind != "invoke") return std::nullopt;
  const auto id = message.find("id");
  const auto* command = string_member(message, "cmd");
  // The id must be an integer; a value such as 1.5 or "1" makes the message be dropped.
  if (id == message.end() || !id->is_number_integer() || !command) return std::nullopt;
  const auto args = message.find("args");
  // A missing args becomes an empty object; a present one is kept whatever its JSON type.
  return PageCall{id->get<long long>(), command->get<std::string>(),
                  args == message.end() ? nlohmann::json::object() : *args};
}

// The guard makes the script do nothing where the host object was never defined. For id 7, ok true
// and {"a":1} it gives settle(7,true,{"a":1}).
std::string reply_script(long long id, bool ok, const nlohmann::ordered_json& value) {
  return "window.__KOVALT_HOST__&&window.__KOVALT_HOST__.settle(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + json_for_script(value) + ")";
}

// The event name goes in as JSON too, so quotes in it stay inside a string literal.
std::string event_script(const std::string& event, const nlohmann::json& payload) {
  return "window.__KOVALT_HOST__&&window.__KOVALT_HOST__.emit(" + json_for_script(nlohmann::json(event)) + "," +
         json_for_script(payload) + ")";
}

// token_ is declared before page_script_, so it is already set when the page script is built from
// it.
PageBridge::PageBridge(InvokeHandler on_invoke, std::string_view origin, PageView view)
    : on_invoke_(std::move(on_invoke)),
      view_(std::move(view)),
      token_(random_token()),
      page_script_(page_bridge_script(token_, origin)) {}

void PageBridge::take_message(std::string text, AppHandle& app) {
  // load_ is read now, at take time, so a document that starts before the handler answers gets
  // none of the answers. app is held by reference and must outlive the posted work.
  view_.post([this, text = std::move(text), load = load_, &app] { handle(text, load, app); });
}

void PageBridge::emit(const std::string& event, const nlohmann::json& payload) const {
  send(event_script(event, payload));
}

void PageBridge::send(std::string script) const {
  view_.post([this, script = std::move(script)] { view_.run_script(script); });
}

void PageBridge::send_reply(std::uint64_t load, std::string script) const {
  view_.post([this, load, script = std::move(script)] {
    // Compared on the window thread, where load_ is changed.
    if (load == load_) view_.run_script(script);
  });
}

void PageBridge::handle(std::string_view text, std::uint64_t load, AppHandle& app) {
  auto message = parse_page_message(text, token_);
  if (!message) return;
  if (std::holds_alternative<DragRequest>(*message)) return view_.begin_drag();
  auto& call = std::get<PageCall>(*message);
  // The reply captures this, so the bridge must outlive every reply the handler keeps.
  const auto send_to_page = [this, load](std::string script) { send_reply(load, std::move(script)); };
  InvokeMessage invoke{call.command, std::move(call.args), std::make_shared<ScriptReply>(send_to_page, call.id), &app};
  // False from the handler means no command matched; for "foo" the page's call is rejected with
  // "Command foo not found".
  if (!on_invoke_(invoke)) send_to_page(reply_script(call.id, false, "Command " + call.command + " not found"));
}

}  // namespace kovalt::platform

#include "platform/page_bridge.h"

#include "platform/json_nesting.h"
#include "platform/page_bridge_script.h"

#include <random>
#include <sstream>

namespace kovalt::platform {

namespace {

std::string random_token() {
  std::random_device device;
  std::ostringstream out;
  for (int i = 0; i < 4; ++i) out << std::hex << device();
  return out.str();
}

// Text that is not valid UTF-8 is replaced rather than refused, so a reply always reaches the page.
template <class Json>
std::string json_for_script(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const nlohmann::json* string_member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? &*found : nullptr;
}

class ScriptReply final : public Reply {
 public:
  ScriptReply(PageScriptRunner run_script, long long id) : run_script_(std::move(run_script)), id_(id) {}
  void resolve(const nlohmann::ordered_json& value) override { run_script_(reply_script(id_, true, value)); }
  void reject(const std::string& error) override { run_script_(reply_script(id_, false, error)); }

 private:
  PageScriptRunner run_script_;
  long long id_;
};

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text, std::string_view token) {
  if (!json_nesting_within_limit(text)) return std::nullopt;
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto* sent_token = string_member(message, "token");
  const auto* kind = string_member(message, "kind");
  if (!sent_token || sent_token->get_ref<const std::string&>() != token || !kind) return std::nullopt;
  if (*kind == "drag") return DragRequest{};
  if (*kind != "invoke") return std::nullopt;
  const auto id = message.find("id");
  const auto* command = string_member(message, "cmd");
  if (id == message.end() || !id->is_number_integer() || !command) return std::nullopt;
  const auto args = message.find("args");
  return PageCall{id->get<long long>(), command->get<std::string>(),
                  args == message.end() ? nlohmann::json::object() : *args};
}

std::string reply_script(long long id, bool ok, const nlohmann::ordered_json& value) {
  return "window.__KOVALT_HOST__&&window.__KOVALT_HOST__.settle(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + json_for_script(value) + ")";
}

std::string event_script(const std::string& event, const nlohmann::json& payload) {
  return "window.__KOVALT_HOST__&&window.__KOVALT_HOST__.emit(" + json_for_script(nlohmann::json(event)) + "," +
         json_for_script(payload) + ")";
}

PageBridge::PageBridge(InvokeHandler on_invoke, std::string_view origin)
    : on_invoke_(std::move(on_invoke)), token_(random_token()), page_script_(page_bridge_script(token_, origin)) {}

void PageBridge::receive(std::string_view text, AppHandle& app, const PageScriptRunner& run_script,
                         const std::function<void()>& begin_drag) const {
  auto message = parse_page_message(text, token_);
  if (!message) return;
  if (std::holds_alternative<DragRequest>(*message)) return begin_drag();
  auto& call = std::get<PageCall>(*message);
  InvokeMessage invoke{call.command, std::move(call.args), std::make_shared<ScriptReply>(run_script, call.id), &app};
  if (!on_invoke_(invoke)) run_script(reply_script(call.id, false, "Command " + call.command + " not found"));
}

}  // namespace kovalt::platform

// The host side of the page's bridge, the same under every web view: the script the page gets, the
// messages it posts (a command call or the start of a window drag), and the script texts that carry
// replies and events back. A web view only moves the texts and says whether they come from our page.
#pragma once

#include "platform/web_shell.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovalt::platform {

struct PageCall {
  long long id = 0;
  std::string command;
  nlohmann::json args;
};
struct DragRequest {};
using PageMessage = std::variant<PageCall, DragRequest>;

// Reads one message that a page posted; nothing unless it is a well-formed message carrying the token.
std::optional<PageMessage> parse_page_message(std::string_view text, std::string_view token);

// Script texts that settle a call and deliver an event in our page; every value goes in as JSON.
std::string reply_script(long long id, bool ok, const nlohmann::ordered_json& value);
std::string event_script(const std::string& event, const nlohmann::json& payload);

// Runs a script in our page; may be called from any thread.
using PageScriptRunner = std::function<void(std::string script)>;

class PageBridge {
 public:
  // origin: the origin of our pages in the web view's form; the page script stays off every other page.
  PageBridge(InvokeHandler on_invoke, std::string_view origin);

  // The script to run in our page's top frame before any of the page's own scripts.
  const std::string& page_script() const { return page_script_; }
  // Travels with every message of our page; known only to the page script's closure.
  const std::string& token() const { return token_; }

  // Takes a message posted by the top frame of our own page in the main window (the caller checks that):
  // commands go to the handler, whose answers come back through run_script; a drag request calls
  // begin_drag. A message of any other shape, or without our token, is dropped without an answer.
  void receive(std::string_view text, AppHandle& app, const PageScriptRunner& run_script,
               const std::function<void()>& begin_drag) const;

 private:
  InvokeHandler on_invoke_;
  std::string token_;
  std::string page_script_;
};

}  // namespace kovalt::platform

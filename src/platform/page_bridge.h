// The host side of the page's bridge, the same under every web view: the script the page gets, the
// messages it posts (a command call or the start of a window drag), and the script texts that carry
// replies and events back. A web view only moves the texts and says whether they come from our page.
#pragma once

#include "platform/web_shell.h"

#include <cstdint>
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

// What a web view lends the bridge.
struct PageView {
  // Hands work to the window thread's message loop, to run later, also when called there: nothing of the
  // bridge runs inside the web view's own handlers. May be called from any thread; false when it cannot.
  std::function<bool(std::function<void()>)> post;
  // Runs a script in the page now, when the view still shows our page; window thread.
  std::function<void(const std::string& script)> run_script;
  // Starts moving the window with the pointer; window thread.
  std::function<void()> begin_drag;
};

class PageBridge {
 public:
  // origin: the origin of our pages in the web view's form; the page script stays off every other page.
  PageBridge(InvokeHandler on_invoke, std::string_view origin, PageView view);

  // The script to run in our page's top frame before any of the page's own scripts.
  const std::string& page_script() const { return page_script_; }
  // Travels with every message of our page; known only to the page script's closure.
  const std::string& token() const { return token_; }

  // Takes a message posted by the top frame of our own page in the main window (the caller checks that);
  // may be called inside the web view's handler, since the message is handled later from the window
  // thread's loop: commands go to the handler, whose answers come back as scripts in the page; a drag
  // request starts a move. A message of any other shape, or without our token, is dropped without an
  // answer. Window thread.
  void take_message(std::string text, AppHandle& app);
  // Sends a named event to our page; any thread.
  void emit(const std::string& event, const nlohmann::json& payload) const;
  // A new document starts in the view. It counts its calls afresh, so answers to the calls of the
  // documents before it are dropped, also those already on their way. Window thread.
  void page_loaded() { ++load_; }

 private:
  void handle(std::string_view text, std::uint64_t load, AppHandle& app);
  void send(std::string script) const;
  void send_reply(std::uint64_t load, std::string script) const;

  InvokeHandler on_invoke_;
  PageView view_;
  std::string token_;
  std::string page_script_;
  std::uint64_t load_ = 0;  // window thread
};

}  // namespace kovalt::platform

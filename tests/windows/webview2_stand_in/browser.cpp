#include "browser.h"

#include "page_player.h"
#include "scenario.h"
#include "text.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Used as the first statement of a method: off the browser thread the method returns
// RPC_E_WRONG_THREAD at once, and the method's name is passed to on_browser_thread.
#define ON_THREAD(method) \
  if (!on_browser_thread(method)) return RPC_E_WRONG_THREAD

namespace kovalt::webview2_stand_in {

namespace {

// Milliseconds between the last controller's Close and the normal browser exit report scheduled
// there.
constexpr unsigned kBrowserExitDelayMs = 300;
// WebView2 reports a renderer that does not answer every few seconds until it answers again.
constexpr unsigned kUnresponsiveReportMs = 1000;
// ExecuteScript logs at most 1 << 20 = 1048576 characters of a script; the whole text still goes
// to script_ran.
constexpr std::size_t kRecordedScriptChars = 1 << 20;
// Returned by controller and view calls made after Close.
const HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// The newest environment and view built; each destructor clears its own pointer only while it is
// still current. Delayed tasks use these through current_environment and current_view, so they
// hold no reference of their own.
Environment* the_environment = nullptr;
View* the_view = nullptr;
// Controllers built and not yet closed: the constructor adds one and Close takes one away;
// reaching zero schedules the browser exit.
int open_controllers = 0;
// next_registration pre-increments this, so the first token handed out is 1 and no token is 0.
long long registrations = 0;

// A getter's answer: refused off the environment's thread or without a place for the value, as every call is.
template <typename T, typename V>
HRESULT answer(const char* method, T* out, const V& value) {
  // The thread check runs before the null check, so a call from the wrong thread reports
  // RPC_E_WRONG_THREAD even with a null out pointer.
  ON_THREAD(method);
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Reads the whole file as raw bytes for comparison with a served body.
std::string read_file(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads from the stream's current position to its end in 64 KiB chunks, with no seek back to the
// start. A null stream gives an empty string. Bytes from the last Read are kept even when that
// Read fails, and the loop ends on a failure or on a read of zero bytes.
std::string read_stream(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  char chunk[65536];
  for (;;) {
    ULONG got = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &got);
    bytes.append(chunk, got);
    if (FAILED(result) || got == 0) break;
  }
  return bytes;
}

// Returns the value of the first header whose name, lowercased, equals name, so name must already
// be lowercase. Lines may end in CRLF or LF. Example: "Content-Type: text/html\r\n" with
// "content-type" gives "text/html". A missing header gives an empty string.
std::string header_value(const std::string& headers, const std::string& name) {
  std::istringstream lines(headers);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != name) continue;
    auto value = line.substr(colon + 1);
    // Only leading spaces are dropped; a value of nothing but spaces becomes empty, because
    // erase(0, npos) clears it.
    value.erase(0, value.find_first_not_of(' '));
    return value;
  }
  return {};
}

// "*" stands for any run of characters, as in WebView2's filters.
bool wildcard_match(const std::string& pattern, const std::string& text) {
  // Greedy matching that backtracks to the last star: star is that star's pattern position and
  // resume is how far into the text it has reached. Example: "a*c" against "abc": "a" matches, the
  // star is taken, "c" fails against "b", and the star absorbs "b". Then "c" matches and the
  // pattern ends exactly, so the result is true.
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left at the end of the pattern match nothing; any other pattern character left over
  // means no match.
  return p == pattern.size();
}

// The launcher's answer to a resource request. fetch reads its content stream, status and headers
// to judge the answer; the reason is kept but no getter serves it.
class Response final : public Object<UnimplementedWebResourceResponse> {
 public:
  Response(IStream* content, int status, std::string reason, std::string headers)
      : Object("ICoreWebView2WebResourceResponse", {&IID_ICoreWebView2WebResourceResponse}),
        content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {
    // One reference on the stream for the response's lifetime, given back in the destructor; a
    // null stream is allowed.
    if (content_) content_->AddRef();
  }
  ~Response() override {
    if (content_) content_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    return answer("ICoreWebView2WebResourceResponse::get_StatusCode", status, status_);
  }
  // The launcher may change the status after creating the response, and fetch compares the last
  // value set.
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    ON_THREAD("ICoreWebView2WebResourceResponse::put_StatusCode");
    status_ = status;
    return S_OK;
  }
  // Plain accessors for fetch; the stream pointer comes with no added reference and stays owned by
  // the response.
  IStream* content() const { return content_; }
  int status() const { return status_; }
  const std::string& headers() const { return headers_; }

 private:
  IStream* content_;
  int status_;
  std::string reason_;
  std::string headers_;
};

// The request seen by WebResourceRequested handlers; every request reports the method GET.
class Request final : public Object<UnimplementedWebResourceRequest> {
 public:
  explicit Request(std::string uri)
      : Object("ICoreWebView2WebResourceRequest", {&IID_ICoreWebView2WebResourceRequest}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    ON_THREAD("ICoreWebView2WebResourceRequest::get_Uri");
    return hand_out(wide(uri_), uri);
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    ON_THREAD("ICoreWebView2WebResourceRequest::get_Method");
    return hand_out(L"GET", method);
  }

 private:
  std::string uri_;
};

// Built once for each filtered page fetch; the response stays empty until a handler calls
// put_Response.
class ResourceRequestedArgs final : public Object<UnimplementedWebResourceRequestedEventArgs> {
 public:
  explicit ResourceRequestedArgs(std::string uri)
      : Object("ICoreWebView2WebResourceRequestedEventArgs", {&IID_ICoreWebView2WebResourceRequestedEventArgs}),
        request_(new Request(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    ON_THREAD("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
    if (!request) return E_POINTER;
    // The caller receives its own reference, as COM getters require.
    request_->AddRef();
    *request = request_.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    ON_THREAD("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
    if (!response) return E_POINTER;
    *response = response_.get();
    if (response_) response_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    ON_THREAD("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
    // Only responses made by this environment can be handed back.
    response_ = Ref<Response>::share(static_cast<Response*>(response));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    // Always reports the document context, whatever context the matching filter was added with.
    return answer("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext", context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  }
  // A borrowed pointer with no reference, valid while these args and their response live; fetch
  // uses it only within the same step.
  Response* response() const { return response_.get(); }

 private:
  Ref<Request> request_;
  Ref<Response> response_;
};

// A message from the page: as_json_ means text_ is already JSON, otherwise it is a plain string.
class MessageArgs final : public Object<UnimplementedWebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string text, bool as_json)
      : Object("ICoreWebView2WebMessageReceivedEventArgs", {&IID_ICoreWebView2WebMessageReceivedEventArgs}),
        source_(std::move(source)), text_(std::move(text)), as_json_(as_json) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    ON_THREAD("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
    return hand_out(wide(source_), source);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    ON_THREAD("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
    // A plain string is JSON-encoded here, so the text hi comes out as "hi" with its quotes.
    return hand_out(wide(as_json_ ? text_ : nlohmann::json(text_).dump()), json);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    ON_THREAD("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
    // The out value is set to null first, so the E_INVALIDARG path below leaves it null.
    if (!text) return E_POINTER;
    *text = nullptr;
    if (as_json_) return E_INVALIDARG;  // posted as something other than a string
    return hand_out(wide(text_), text);
  }

 private:
  std::string source_, text_;
  bool as_json_;
};

class ProcessFailedArgs final : public Object<UnimplementedProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : Object("ICoreWebView2ProcessFailedEventArgs", {&IID_ICoreWebView2ProcessFailedEventArgs}), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return answer("ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind", kind, kind_);
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class BrowserExitedArgs final : public Object<UnimplementedBrowserProcessExitedEventArgs> {
 public:
  explicit BrowserExitedArgs(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind)
      : Object("ICoreWebView2BrowserProcessExitedEventArgs", {&IID_ICoreWebView2BrowserProcessExitedEventArgs}),
        kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    return answer("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessExitKind", kind, kind_);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override {
    return answer("ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessId", id, 4242);
  }

 private:
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
};

// Arguments of NavigationStarting, whose navigation id is the load's number. Cancel is the only
// state a handler can change, and start_load reads it once all handlers have run.
class NavigationStartingArgs final : public Object<UnimplementedNavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, UINT64 id)
      : Object("ICoreWebView2NavigationStartingEventArgs", {&IID_ICoreWebView2NavigationStartingEventArgs}),
        uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    ON_THREAD("ICoreWebView2NavigationStartingEventArgs::get_Uri");
    return hand_out(wide(uri_), uri);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    return answer("ICoreWebView2NavigationStartingEventArgs::get_NavigationId", id, id_);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return answer("ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated", value, FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return answer("ICoreWebView2NavigationStartingEventArgs::get_IsRedirected", value, FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    return answer("ICoreWebView2NavigationStartingEventArgs::get_Cancel", cancel, cancel_);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    ON_THREAD("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
    cancel_ = cancel;
    return S_OK;
  }
  bool cancelled() const { return cancel_; }

 private:
  std::string uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

class NavigationCompletedArgs final : public Object<UnimplementedNavigationCompletedEventArgs> {
 public:
  // A navigation that succeeded has no error status.
  NavigationCompletedArgs(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS error = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN)
      : Object("ICoreWebView2NavigationCompletedEventArgs", {&IID_ICoreWebView2NavigationCompletedEventArgs}),
        id_(id),
        error_(error) {}
  // Success is derived from the error status: only the default UNKNOWN counts as success, so the
  // CONNECTION_ABORTED passed on a failed load gives FALSE.
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    return answer("ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess", success,
                  error_ == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN ? TRUE : FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    return answer("ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus", status, error_);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    return answer("ICoreWebView2NavigationCompletedEventArgs::get_NavigationId", id, id_);
  }

 private:
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS error_;
};

class ContentLoadingArgs final : public Object<UnimplementedContentLoadingEventArgs> {
 public:
  explicit ContentLoadingArgs(UINT64 id)
      : Object("ICoreWebView2ContentLoadingEventArgs", {&IID_ICoreWebView2ContentLoadingEventArgs}), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    return answer("ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage", value, FALSE);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    return answer("ICoreWebView2ContentLoadingEventArgs::get_NavigationId", id, id_);
  }

 private:
  UINT64 id_;
};

// A rectangle as the array [left, top, right, bottom] for log lines.
nlohmann::json rect_json(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

long long next_registration() { return ++registrations; }

// Either may be null once its object has been destroyed.
Environment* current_environment() { return the_environment; }
View* current_view() { return the_view; }

// --- Environment

Environment::Environment()
    : Object("ICoreWebView2Environment",
             {&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2, &IID_ICoreWebView2Environment3,
              &IID_ICoreWebView2Environment4, &IID_ICoreWebView2Environment5}) {
  // A newer environment replaces an older one as the current one.
  the_environment = this;
}

Environment::~Environment() {
  // The check keeps an older environment's destruction from clearing a newer current one.
  if (the_environment == this) the_environment = nullptr;
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // Logs whether the parent is a real window, then answers on a later turn. The handler is held
  // until that delivery, and self keeps the environment alive until then.
  ON_THREAD("ICoreWebView2Environment::CreateCoreWebView2Controller");
  if (!handler) return E_POINTER;
  record({{"call", "CreateCoreWebView2Controller"}, {"parent_is_window", IsWindow(parent) != FALSE}});
  auto held = std::make_shared<Held<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>>(handler,
                                                                                                  "ControllerCompleted");
  Ref<Environment> self = Ref<Environment>::share(this);
  later([self, held, parent] {
    // The controller failure answers with E_ABORT and no controller.
    if (scenario().fail == "controller") {
      record({{"failing", "controller"}});
      deliver("ControllerCompleted", [&] { held->get()->Invoke(E_ABORT, nullptr); });
    } else {
      // This Ref lets go of the controller when the task ends, so the launcher's handler must add
      // a reference to keep it.
      Ref<Controller> controller(new Controller(self.get(), parent));
      deliver("ControllerCompleted", [&] { held->get()->Invoke(S_OK, controller.get()); });
    }
    // The handler is let go after its single delivery.
    held->reset();
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  // The new response goes to the caller with its initial reference, and the reason and headers are
  // kept in UTF-8. fetch later reads the status and the content-type header.
  return answer("ICoreWebView2Environment::CreateWebResourceResponse", response, new Response(content, status, utf8(reason), utf8(headers)));
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  ON_THREAD("ICoreWebView2Environment::get_BrowserVersionString");
  return hand_out(L"131.0.2903.40", version);
}

HRESULT Environment::add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                              EventRegistrationToken* token) {
  ON_THREAD("ICoreWebView2Environment5::add_BrowserProcessExited");
  // Handlers added here are called by report_browser_exit.
  return browser_exited_.add(handler, token);
}

HRESULT Environment::remove_BrowserProcessExited(EventRegistrationToken token) {
  ON_THREAD("ICoreWebView2Environment5::remove_BrowserProcessExited");
  return browser_exited_.remove(token);
}

// The process is marked as ended before the handlers run, so a later Close does not schedule a
// second exit report. failed selects the FAILED or NORMAL exit kind.
void Environment::report_browser_exit(bool failed) {
  browser_process_ended();
  Ref<BrowserExitedArgs> args(new BrowserExitedArgs(failed ? COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED
                                                           : COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL));
  browser_exited_.invoke(static_cast<ICoreWebView2Environment*>(this), args.get());
}

// --- Settings: the runtime's defaults until the launcher changes them.

Settings::Settings() : Object("ICoreWebView2Settings", {&IID_ICoreWebView2Settings}) {
  // These settings start out true, as the runtime's defaults; put can add other names to the map.
  for (const char* name : {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
                           "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
                           "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"})
    values_[name] = true;
}

// The setting's name doubles as the method name for the thread check.
HRESULT Settings::get(const char* name, BOOL* value) {
  if (!on_browser_thread(name)) return RPC_E_WRONG_THREAD;
  if (!value) return E_POINTER;
  *value = values_[name] ? TRUE : FALSE;
  return S_OK;
}

HRESULT Settings::put(const char* name, BOOL value) {
  if (!on_browser_thread(name)) return RPC_E_WRONG_THREAD;
  values_[name] = value != FALSE;
  return S_OK;
}

// Logged with Navigate and with each load, so the log shows the settings as they were at that
// moment.
nlohmann::json Settings::snapshot() const { return values_; }

// --- Controller

Controller::Controller(Environment* environment, HWND parent)
    : Object("ICoreWebView2Controller", {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                                         &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4}),
      environment_(Ref<Environment>::share(environment)), view_(new View(environment, parent)), parent_(parent) {
  ++open_controllers;
}

Controller::~Controller() = default;

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  ON_THREAD("ICoreWebView2Controller::get_CoreWebView2");
  if (!view) return E_POINTER;
  *view = nullptr;
  // After Close no view is handed out: the out value is null and the result is kInvalidState.
  if (closed_) return kInvalidState;
  view_->AddRef();
  *view = view_.get();
  return S_OK;
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  return answer("ICoreWebView2Controller::get_IsVisible", visible, visible_ ? TRUE : FALSE);
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  ON_THREAD("ICoreWebView2Controller::put_IsVisible");
  // The value is stored and logged even on a closed controller, which then returns kInvalidState.
  // iconic is whether the parent window is minimized at that moment.
  visible_ = visible != FALSE;
  record({{"controller", "put_IsVisible"}, {"value", visible_}, {"iconic", IsIconic(parent_) != FALSE},
          {"step", current_step()}});
  return closed_ ? kInvalidState : S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  return answer("ICoreWebView2Controller::get_Bounds", bounds, bounds_);
}

HRESULT Controller::put_Bounds(RECT bounds) {
  ON_THREAD("ICoreWebView2Controller::put_Bounds");
  bounds_ = bounds;
  record({{"controller", "put_Bounds"}, {"value", rect_json(bounds)}, {"iconic", IsIconic(parent_) != FALSE}});
  return closed_ ? kInvalidState : S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  ON_THREAD("ICoreWebView2Controller::MoveFocus");
  record({{"controller", "MoveFocus"}, {"reason", static_cast<int>(reason)}, {"step", current_step()}});
  return closed_ ? kInvalidState : S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  ON_THREAD("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
  RECT window{};
  // The rectangle starts at zero, so a failed GetWindowRect is logged as all zeros.
  GetWindowRect(parent_, &window);
  record({{"controller", "NotifyParentWindowPositionChanged"}, {"window", rect_json(window)}, {"step", current_step()}});
  return closed_ ? kInvalidState : S_OK;
}

HRESULT Controller::Close() {
  ON_THREAD("ICoreWebView2Controller::Close");
  // A second Close succeeds without logging or changing the count again.
  if (closed_) return S_OK;
  closed_ = true;
  record({{"controller", "Close"}});
  view_->close();
  // The browser writes what the page stored and ends a moment after its last view closed.
  if (--open_controllers == 0 && !browser_process_has_ended()) {
    // Example: with two controllers, the first Close leaves a count of one and schedules nothing,
    // while the second reaches zero. 300 ms later the environment still present reports a normal
    // exit; with none left, the process is only marked ended.
    later(kBrowserExitDelayMs, [] {
      if (Environment* environment = current_environment()) environment->report_browser_exit(false);
      else browser_process_ended();
    });
  }
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  return answer("ICoreWebView2Controller::get_ParentWindow", parent, parent_);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  return answer("ICoreWebView2Controller2::get_DefaultBackgroundColor", color, background_);
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  ON_THREAD("ICoreWebView2Controller2::put_DefaultBackgroundColor");
  background_ = color;
  // Logged as [A, R, G, B].
  record({{"controller", "put_DefaultBackgroundColor"}, {"value", {color.A, color.R, color.G, color.B}}});
  return S_OK;
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allow) {
  return answer("ICoreWebView2Controller4::get_AllowExternalDrop", allow, external_drop_);
}

HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
  ON_THREAD("ICoreWebView2Controller4::put_AllowExternalDrop");
  external_drop_ = allow;
  record({{"controller", "put_AllowExternalDrop"}, {"value", allow != FALSE}});
  return S_OK;
}

// --- View

View::View(Environment* environment, HWND parent)
    : Object("ICoreWebView2", {&IID_ICoreWebView2}), environment_(Ref<Environment>::share(environment)),
      parent_(parent), settings_(new Settings) {
  // The newest view becomes the one delayed unresponsive reports reach.
  the_view = this;
}

View::~View() {
  if (the_view == this) the_view = nullptr;
}

HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
  ON_THREAD("ICoreWebView2::get_Settings");
  if (!settings) return E_POINTER;
  settings_->AddRef();
  *settings = settings_.get();
  return S_OK;
}

HRESULT View::get_Source(LPWSTR* uri) {
  ON_THREAD("ICoreWebView2::get_Source");
  return hand_out(wide(source_), uri);
}

// The call is logged before the closed check, so calls on a closed view still appear.
// scripts_added shows how many scripts were added before this navigation.
HRESULT View::Navigate(LPCWSTR uri) {
  ON_THREAD("ICoreWebView2::Navigate");
  if (!uri) return E_INVALIDARG;
  record({{"call", "Navigate"}, {"uri", utf8(uri)}, {"scripts_added", scripts_.size()},
          {"settings", settings_->snapshot()}});
  if (closed_) return kInvalidState;
  // The navigate failure makes the call itself return E_FAIL, and no load starts.
  if (scenario().fail == "navigate") {
    record({{"failing", "navigate"}});
    return E_FAIL;
  }
  Ref<View> self = Ref<View>::share(this);
  // The load starts on a later turn, never inside the Navigate call.
  later([self, target = utf8(uri)] { self->start_load(target, "navigate"); });
  return S_OK;
}

HRESULT View::Reload() {
  ON_THREAD("ICoreWebView2::Reload");
  record({{"call", "Reload"}});
  if (closed_) return kInvalidState;
  Ref<View> self = Ref<View>::share(this);
  // source_ is read when the task runs, not when Reload was called.
  later([self] { self->start_load(self->source_, "reload"); });
  return S_OK;
}

// Scripts are kept in the order added, and find_token searches them when a document is created. A
// script added after that point counts only from the next load.
HRESULT View::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  ON_THREAD("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  if (!script) return E_INVALIDARG;
  scripts_.push_back(utf8(script));
  record({{"call", "AddScriptToExecuteOnDocumentCreated"}, {"length", scripts_.back().size()}, {"load", load_}});
  if (handler) {
    auto held = std::make_shared<Held<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>>(
        handler, "AddScriptCompleted");
    // The completion id is the 1-based count of scripts so far: "1", then "2", and so on.
    const std::wstring id = std::to_wstring(scripts_.size());
    later([held, id] {
      deliver("AddScriptCompleted", [&] { held->get()->Invoke(S_OK, id.c_str()); });
      held->reset();
    });
  }
  return S_OK;
}

HRESULT View::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  ON_THREAD("ICoreWebView2::ExecuteScript");
  if (!script) return E_INVALIDARG;
  const std::string text = utf8(script);
  // load and page_ready show which load the script arrived in and whether the page could already
  // run it.
  record({{"script", text.substr(0, kRecordedScriptChars)}, {"load", load_}, {"page_ready", page_ready_},
          {"step", current_step()}});
  if (closed_) return kInvalidState;
  if (handler) {
    auto held = std::make_shared<Held<ICoreWebView2ExecuteScriptCompletedHandler>>(handler, "ExecuteScriptCompleted");
    later([held] {
      // Every completion reports S_OK with the result null.
      deliver("ExecuteScriptCompleted", [&] { held->get()->Invoke(S_OK, L"null"); });
      held->reset();
    });
  }
  // Only a ready page gets the script; otherwise it is only logged.
  if (page_ready_) script_ran(text);
  return S_OK;
}

HRESULT View::PostWebMessageAsJson(LPCWSTR json) {
  ON_THREAD("ICoreWebView2::PostWebMessageAsJson");
  record({{"post_web_message", utf8(json)}, {"as", "json"}, {"load", load_}, {"step", current_step()}});
  // The JSON text goes to script_ran unchanged, as a posted string does below.
  if (page_ready_) script_ran(utf8(json));
  return closed_ ? kInvalidState : S_OK;
}

HRESULT View::PostWebMessageAsString(LPCWSTR text) {
  ON_THREAD("ICoreWebView2::PostWebMessageAsString");
  record({{"post_web_message", utf8(text)}, {"as", "string"}, {"load", load_}, {"step", current_step()}});
  if (page_ready_) script_ran(utf8(text));
  return closed_ ? kInvalidState : S_OK;
}

HRESULT View::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  ON_THREAD("ICoreWebView2::AddWebResourceRequestedFilter");
  if (!uri) return E_INVALIDARG;
  // Filters accumulate and are never removed; the context is logged but plays no part in matching.
  filters_.push_back(utf8(uri));
  record({{"call", "AddWebResourceRequestedFilter"}, {"uri", filters_.back()}, {"context", static_cast<int>(context)}});
  return S_OK;
}

HRESULT View::OpenDevToolsWindow() {
  ON_THREAD("ICoreWebView2::OpenDevToolsWindow");
  record({{"call", "OpenDevToolsWindow"}});
  return S_OK;
}

// Generates the add and remove methods of each view event, each forwarding to its handler list
// behind the thread check.
#define KOVALT_STAND_IN_EVENT(name, member, handler_type)                                          \
  HRESULT View::add_##name(handler_type* handler, EventRegistrationToken* token) {                \
    ON_THREAD("ICoreWebView2::add_" #name);                                                        \
    return member.add(handler, token);                                                             \
  }                                                                                                \
  HRESULT View::remove_##name(EventRegistrationToken token) {                                      \
    ON_THREAD("ICoreWebView2::remove_" #name);                                                     \
    return member.remove(token);                                                                   \
  }
KOVALT_STAND_IN_EVENT(NavigationStarting, navigation_starting_, ICoreWebView2NavigationStartingEventHandler)
KOVALT_STAND_IN_EVENT(NavigationCompleted, navigation_completed_, ICoreWebView2NavigationCompletedEventHandler)
KOVALT_STAND_IN_EVENT(ContentLoading, content_loading_, ICoreWebView2ContentLoadingEventHandler)
KOVALT_STAND_IN_EVENT(WebMessageReceived, web_message_received_, ICoreWebView2WebMessageReceivedEventHandler)
KOVALT_STAND_IN_EVENT(WebResourceRequested, web_resource_requested_, ICoreWebView2WebResourceRequestedEventHandler)
KOVALT_STAND_IN_EVENT(ProcessFailed, process_failed_, ICoreWebView2ProcessFailedEventHandler)
#undef KOVALT_STAND_IN_EVENT

void View::start_load(std::string uri, const char* cause) {
  // A closed view starts no load and does not advance the load counter.
  if (closed_) return;
  // Each load gets a new number, and queued fetch steps of older loads see the mismatch and stop.
  // Example: Navigate starts load 1, and a Reload before it finishes makes load_ 2, ending load
  // 1's chain.
  const int load = ++load_;
  page_ready_ = false;
  // A new load brings back a renderer ended by renderer_exits.
  renderer_alive_ = true;
  record({{"load", load}, {"cause", cause}, {"uri", uri}, {"settings", settings_->snapshot()}});
  Ref<NavigationStartingArgs> starting(new NavigationStartingArgs(uri, static_cast<UINT64>(load)));
  navigation_starting_.invoke(static_cast<ICoreWebView2*>(this), starting.get());
  // A cancelled load leaves source_ as it was and fetches nothing.
  if (starting->cancelled()) {
    record({{"load", load}, {"cancelled", true}});
    return;
  }
  source_ = std::move(uri);
  Ref<View> self = Ref<View>::share(this);
  later([self, load] { self->fetch(load, 0); });
}

// A page is sent to the launcher only when some filter matches its URI, so with no filters nothing
// is requested.
bool View::filtered(const std::string& uri) const {
  for (const auto& filter : filters_)
    if (wildcard_match(filter, uri)) return true;
  return false;
}

// The scenario's regex is tried on each added script in order. The first capture that parses as a
// JSON string gives the token: a capture of "abc" with its quotes gives abc. A capture that is
// invalid or not a string is skipped, and an empty pattern gives no token.
std::string View::find_token() const {
  if (scenario().token_pattern.empty()) return {};
  const std::regex pattern(scenario().token_pattern);
  for (const auto& script : scripts_) {
    std::smatch found;
    if (!std::regex_search(script, found, pattern) || found.size() < 2) continue;
    const auto token = nlohmann::json::parse(found[1].str(), nullptr, false);
    if (token.is_string()) return token.get<std::string>();
  }
  return {};
}

// The document first, then the files it loads; each request is one delivery of the launcher's handler.
void View::fetch(int load, std::size_t index) {
  // Stale loads, a closed view and a dead renderer all end the chain quietly.
  if (load != load_ || closed_ || !renderer_alive_) return;
  const auto& pages = scenario().pages;
  Ref<View> self = Ref<View>::share(this);
  // All pages done: NavigationCompleted is raised, then the page is marked ready. With an empty
  // page list this happens at index 0, so no ContentLoading is raised and token_ keeps its earlier
  // value.
  if (index == pages.size()) {
    Ref<NavigationCompletedArgs> completed(new NavigationCompletedArgs(static_cast<UINT64>(load)));
    navigation_completed_.invoke(static_cast<ICoreWebView2*>(this), completed.get());
    page_ready_ = true;
    record({{"load", load}, {"page_ready", true}});
    page_loaded(load);
    // A page that ends its renderer as it starts.
    if (scenario().fail == "renderer") later([self] { self->renderer_exits(); });
    return;
  }
  const PageFile& page = pages[index];
  nlohmann::json line = {{"fetch", page.uri}, {"load", load}};
  // An unfiltered page is logged as unanswered and not ok, and the chain still goes on.
  if (!filtered(page.uri)) {
    line["answered"] = false;
    line["ok"] = false;
  } else {
    Ref<ResourceRequestedArgs> args(new ResourceRequestedArgs(page.uri));
    web_resource_requested_.invoke(static_cast<ICoreWebView2*>(this), args.get());
    Response* response = args->response();
    line["answered"] = response != nullptr;
    if (!response) {
      line["ok"] = false;
    } else {
      const std::string body = read_stream(response->content());
      const std::string type = header_value(response->headers(), "content-type");
      line["status"] = response->status();
      line["content_type"] = type;
      line["length"] = body.size();
      // The status must be the expected one. For an expected 200, the body must also equal the
      // page's file and the content-type must equal the expected text exactly. Example: for an
      // expected 404, only the status is compared.
      bool ok = response->status() == page.status;
      if (page.status == 200) {
        const bool same = body == read_file(page.file);
        line["bytes_match"] = same;
        ok = ok && same && type == page.content_type;
      }
      line["ok"] = ok;
    }
  }
  record(line);
  // The load failure hits only the document: its fetch line is logged first, no next step is
  // queued, and the page never becomes ready.
  if (index == 0 && scenario().fail == "load") {
    // The document's load breaks off; the view shows its own error page unless the launcher turned it off.
    const auto error = COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
    record({{"load", load},
            {"navigation_failed", static_cast<int>(error)},
            {"error_page_shown", settings_->snapshot()["IsBuiltInErrorPageEnabled"]}});
    Ref<NavigationCompletedArgs> completed(new NavigationCompletedArgs(static_cast<UINT64>(load), error));
    navigation_completed_.invoke(static_cast<ICoreWebView2*>(this), completed.get());
    return;
  }
  if (index == 0) {
    // The document exists: its content starts loading, and the scripts added for it run before its own.
    Ref<ContentLoadingArgs> loading(new ContentLoadingArgs(static_cast<UINT64>(load)));
    content_loading_.invoke(static_cast<ICoreWebView2*>(this), loading.get());
    // The token is looked up after ContentLoading handlers ran, so scripts they add are searched
    // too.
    token_ = find_token();
    record({{"load", load}, {"document_created", true}, {"bridge_scripts", scripts_.size()}, {"token_found", !token_.empty()}});
  }
  // Each further page is fetched on its own later turn.
  later([self, load, index] { self->fetch(load, index + 1); });
}

// Every @TOKEN@ in the text is replaced with the token found at document creation; with no token
// found, the marker is just removed. Messages are dropped while no page is ready or the view is
// closed.
void View::post_page_message(const std::string& text, const std::string& source, bool as_json, bool from_frame) {
  std::string message = text;
  const std::string marker = "@TOKEN@";
  for (auto at = message.find(marker); at != std::string::npos; at = message.find(marker))
    message.replace(at, marker.size(), token_);
  if (!page_ready_ || closed_) {
    record({{"posted", "nothing"}, {"reason", "no page"}});
    return;
  }
  if (from_frame) {
    // A frame's messages go to that frame's own WebMessageReceived, which the launcher does not subscribe to.
    record({{"posted", "frame"}, {"delivered", false}});
    return;
  }
  // An empty source stands for the view's current source.
  Ref<MessageArgs> args(new MessageArgs(source.empty() ? source_ : source, message, as_json));
  web_message_received_.invoke(static_cast<ICoreWebView2*>(this), args.get());
}

// A reload started by the page itself runs now, not on a later turn, with the cause "page".
void View::reload_by_page() {
  if (closed_) return;
  start_load(source_, "page");
}

// Clearing renderer_alive_ stops any queued fetch steps; handlers logs whether ProcessFailed has
// any subscribers.
void View::renderer_exits() {
  renderer_alive_ = false;
  page_ready_ = false;
  record({{"renderer", "exited"}, {"load", load_}, {"handlers", !process_failed_.empty()}});
  Ref<ProcessFailedArgs> args(new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED));
  process_failed_.invoke(static_cast<ICoreWebView2*>(this), args.get());
}

// Once hung, the view stays hung; the first report goes out at once.
void View::hang() {
  hung_ = true;
  report_unresponsive();
}

// The page hangs at every load from now on: the reports go on until the view closes.
void View::report_unresponsive() {
  if (!hung_ || closed_) return;
  record({{"renderer", "unresponsive"}, {"load", load_}});
  Ref<ProcessFailedArgs> args(new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE));
  process_failed_.invoke(static_cast<ICoreWebView2*>(this), args.get());
  // The next report goes through current_view instead of a reference, so it never keeps a view
  // alive. A newer view is not hung and stops the chain, and a closed view ends it too.
  later(kUnresponsiveReportMs, [] {
    if (View* view = current_view()) view->report_unresponsive();
  });
}

// Raises the view's ProcessFailed with BROWSER_PROCESS_EXITED, then the environment's failed exit.
// That marks the process ended, so a later Close schedules no normal exit.
void View::browser_fails() {
  renderer_alive_ = false;
  page_ready_ = false;
  record({{"browser", "failed"}, {"handlers", !process_failed_.empty()}});
  Ref<ProcessFailedArgs> args(new ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED));
  process_failed_.invoke(static_cast<ICoreWebView2*>(this), args.get());
  if (Environment* environment = current_environment()) environment->report_browser_exit(true);
}

// Clearing every handler list means no event reaches the launcher after Close, and closed_ makes
// queued load steps return.
void View::close() {
  closed_ = true;
  page_ready_ = false;
  navigation_starting_.clear();
  navigation_completed_.clear();
  content_loading_.clear();
  web_message_received_.clear();
  web_resource_requested_.clear();
  process_failed_.clear();
}

// --- The loader's entry

HRESULT create_environment(LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // A null handler is refused before the browser thread is bound or anything is logged.
  if (!handler) return E_POINTER;
  // Runs before any object that checks the thread exists.
  bind_browser_thread();
  nlohmann::json line = {{"call", "CreateCoreWebView2EnvironmentWithOptions"},
                         {"user_data_folder", utf8(user_data_folder)}};
  if (options) {
    // Each options string is freed after use and text is reset in between, so freeing a string
    // that was never set frees null.
    LPWSTR text = nullptr;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text))) line["browser_arguments"] = utf8(text);
    CoTaskMemFree(text);
    text = nullptr;
    if (SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&text))) line["target_version"] = utf8(text);
    CoTaskMemFree(text);
  }
  record(line);
  auto held = std::make_shared<Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>>(handler,
                                                                                                   "EnvironmentCompleted");
  later([held] {
    // The environment failure answers with the HRESULT of ERROR_FILE_NOT_FOUND and no environment.
    if (scenario().fail == "environment") {
      record({{"failing", "environment"}});
      deliver("EnvironmentCompleted", [&] { held->get()->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr); });
    } else {
      // The new environment becomes the current one in its constructor.
      Ref<Environment> environment(new Environment);
      deliver("EnvironmentCompleted", [&] { held->get()->Invoke(S_OK, environment.get()); });
    }
    held->reset();
  });
  return S_OK;
}

}  // namespace kovalt::webview2_stand_in

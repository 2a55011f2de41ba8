// The stand-in's browser: the environment, the one controller and its web view, which plays the page.
#pragma once

#include "com_base.h"
#include "handlers.h"
#include "unimplemented.h"

#include <map>
#include <string>

namespace kovalt::webview2_stand_in {

class View;
class Controller;

// Object supplies the IUnknown part: the count starts at 1, QueryInterface answers IUnknown plus
// the IIDs its constructor lists, and each construction and destruction is tallied under the type
// name for the process-end report. Its unimplemented override answers RPC_E_WRONG_THREAD off the
// browser thread, and otherwise records the method name and returns E_NOTIMPL.
class Environment final : public Object<UnimplementedEnvironment5> {
 public:
  Environment();
  ~Environment() override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override;

  // The browser process ended, normally or by failure.
  void report_browser_exit(bool failed);

 private:
  // The kind string labels these handlers in the held-handler books and in each delivery, so one
  // still held when the process ends is reported as BrowserProcessExited, and one that blocks is
  // named by it.
  Handlers<ICoreWebView2BrowserProcessExitedEventHandler> browser_exited_{"BrowserProcessExited"};
};

// Settings is a COM object of its own; the view keeps it through a Ref, so its count includes the
// view's reference.
class Settings final : public Object<UnimplementedSettings> {
 public:
  Settings();
// Each use declares a get_/put_ pair for one BOOL property and forwards it to get or put with the
// property name stringized, so IsScriptEnabled reaches them as "IsScriptEnabled"; the #undef below
// keeps the macro out of every file that includes this header.
#define KOVALT_STAND_IN_SETTING(name)                                                        \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { return get(#name, value); } \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { return put(#name, value); }
  KOVALT_STAND_IN_SETTING(IsScriptEnabled)
  KOVALT_STAND_IN_SETTING(IsWebMessageEnabled)
  KOVALT_STAND_IN_SETTING(AreDefaultScriptDialogsEnabled)
  KOVALT_STAND_IN_SETTING(IsStatusBarEnabled)
  KOVALT_STAND_IN_SETTING(AreDevToolsEnabled)
  KOVALT_STAND_IN_SETTING(AreDefaultContextMenusEnabled)
  KOVALT_STAND_IN_SETTING(AreHostObjectsAllowed)
  KOVALT_STAND_IN_SETTING(IsZoomControlEnabled)
  KOVALT_STAND_IN_SETTING(IsBuiltInErrorPageEnabled)
#undef KOVALT_STAND_IN_SETTING
  nlohmann::json snapshot() const;

 private:
  HRESULT get(const char* name, BOOL* value);
  HRESULT put(const char* name, BOOL value);
  // Values are held as bool, keyed by the names the macro passes, while the COM side speaks BOOL.
  std::map<std::string, bool> values_;
};

// The view has two faces: the COM methods the launcher calls, and the public methods after them,
// which the scenario drives through current_view().
class View final : public Object<UnimplementedView> {
 public:
  View(Environment* environment, HWND parent);
  ~View() override;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;

  // The page's side, driven by the scenario.
  HWND parent() const { return parent_; }
  bool page_ready() const { return page_ready_; }
  void post_page_message(const std::string& text, const std::string& source, bool as_json, bool from_frame);
  void reload_by_page();
  void renderer_exits();
  // The page stops answering, for good.
  void hang();
  void browser_fails();
  // The controller closed: the view lets the launcher's handlers go.
  void close();

 private:
  void start_load(std::string uri, const char* cause);
  void fetch(int load, std::size_t index);
  bool filtered(const std::string& uri) const;
  void report_unresponsive();
  std::string find_token() const;

  // Each Ref holds one counted reference, so the view keeps the environment and its settings
  // alive, and its destructor releases both.
  Ref<Environment> environment_;
  HWND parent_;
  Ref<Settings> settings_;
  // Vectors keep the order in which entries were added and allow duplicates.
  std::vector<std::string> scripts_;
  std::vector<std::string> filters_;
  // Starts as about:blank, before any navigation.
  std::string source_ = "about:blank";
  std::string token_;
  int load_ = 0;
  bool page_ready_ = false;
  // The flags start out describing a live, answering, open view.
  bool renderer_alive_ = true;
  bool hung_ = false;
  bool closed_ = false;
  // Each list pairs a registration token with a counted reference to a launcher handler:
  // Handlers::add answers E_POINTER for a null handler or token, remove of an unknown token still
  // returns S_OK, and invoke calls every handler present when it starts, each through deliver, so
  // one removed meanwhile is still called once.
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_{"NavigationStarting"};
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_{"NavigationCompleted"};
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_{"ContentLoading"};
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_{"WebMessageReceived"};
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_{"WebResourceRequested"};
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_{"ProcessFailed"};
};

// The controller keeps its own Refs to the environment and to its view, so neither is freed while
// the controller lives, whatever the launcher has released.
class Controller final : public Object<UnimplementedController4> {
 public:
  Controller(Environment* environment, HWND parent);
  ~Controller() override;

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;

 private:
  Ref<Environment> environment_;
  Ref<View> view_;
  HWND parent_;
  // Value-initialized: all four edges are 0, an empty rectangle.
  RECT bounds_{};
  bool visible_ = true;
  bool closed_ = false;
  // COREWEBVIEW2_COLOR is ordered A, R, G, B, so the default background is opaque white.
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  // Kept as BOOL, the type its COM getter and setter use.
  BOOL external_drop_ = TRUE;
};

// The one environment and view while they exist (the scenario reaches them through these).
Environment* current_environment();
// Both return plain pointers: the caller gets no reference of its own, so it must not Release them
// or keep them past the objects' lives.
View* current_view();

// Starts the stand-in's browser on the calling thread: the environment-creation call of the loader.
HRESULT create_environment(LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace kovalt::webview2_stand_in

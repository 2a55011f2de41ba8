/*
 * Hosts a WebView2 view inside a given window, built in a chain of completions: start asks the
 * loader for an environment, environment_ready asks it for a controller, and attach applies the
 * settings, fits the view, subscribes the handlers and navigates to the page under
 * kWebView2PageOrigin. Requests to that origin are answered from assets_, page messages and load
 * starts go to events_, and failed navigations or process crashes end in fail, which reports once
 * through post_. closed_, set by close, is checked in each completion, so a view that arrives
 * after the window went away is closed at once. close unhooks the page handlers and watches for
 * the browser's exit; release, called after it, drops that watch and the environment.
 */
#include "platform/windows/web_view_host.h"

#include "platform/page_origin.h"
#include "platform/windows/browser_environment_options.h"
#include "platform/windows/com_callback.h"
#include "platform/windows/wide_text.h"

#include <shlwapi.h>

#include <cstdio>
#include <string>

namespace kovalt::platform::windows {

namespace {

// Texts shown to the player; kWindowFailed is a prefix followed by a technical cause such as an
// HRESULT.
constexpr const char* kWindowFailed = "Не удалось открыть окно лаунчера: ";
constexpr const char* kBrowserExited =
    "Среда Microsoft Edge WebView2 неожиданно завершилась, и окно лаунчера закрылось. Запустите лаунчер снова.";
constexpr const char* kPageKeepsCrashing =
    "Страница лаунчера раз за разом аварийно завершается, и окно лаунчера закрылось. Запустите лаунчер снова, а "
    "если не поможет, переустановите его.";
constexpr const char* kPageNotAnswering =
    "Страница лаунчера перестала отвечать, и окно лаунчера закрылось. Запустите лаунчер снова, а если не "
    "поможет, переустановите его.";

using EnvironmentCompleted =
    ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using WebMessageReceived =
    ComCallback<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
                ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using WebResourceRequested =
    ComCallback<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using ContentLoading = ComCallback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                                   ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using NavigationCompleted =
    ComCallback<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ProcessFailed = ComCallback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                                  ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using BrowserProcessExited =
    ComCallback<ICoreWebView2BrowserProcessExitedEventHandler, IID_ICoreWebView2BrowserProcessExitedEventHandler,
                ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*>;

// Eight zero-padded hex digits: S_FALSE, which is 1, gives "HRESULT 0x00000001", 19 characters,
// well inside the buffer.
std::string hresult_text(HRESULT result) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Text that COM hands out is the caller's to free.
std::string take_com_text(LPWSTR text) {
  // CoTaskMemFree does nothing with a null pointer, so a missing text needs no separate path.
  std::string copy = text ? to_utf8(text) : "";
  CoTaskMemFree(text);
  return copy;
}

}  // namespace

// setup_ is kept because the completions run later and read the window, page and script from it;
// true means only that creation has begun, and later failures arrive through view_failed.
bool WebViewHost::start(const WebView2Loader& loader, WebViewSetup setup, std::string& error) {
  setup_ = std::move(setup);
  const auto options = browser_environment_options(setup_.browser_args);
  const auto completed = EnvironmentCompleted::make(
      [this](HRESULT result, ICoreWebView2Environment* environment) { return environment_ready(result, environment); });
  const HRESULT started =
      loader.create_environment(nullptr, setup_.storage_dir.c_str(), options.get(), completed.get());
  if (SUCCEEDED(started)) return true;
  error = kWindowFailed + hresult_text(started);
  return false;
}

HRESULT WebViewHost::environment_ready(HRESULT result, ICoreWebView2Environment* environment) {
  // A success that delivers no environment is reported as E_POINTER, so the message still carries
  // a code.
  if (FAILED(result) || !environment) return fail(kWindowFailed + hresult_text(FAILED(result) ? result : E_POINTER));
  if (closed_) return S_OK;  // the window went away meanwhile
  // Kept for building resource responses and for watching the browser's exit in close.
  environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
  const HRESULT started = environment->CreateCoreWebView2Controller(
      setup_.window, ControllerCompleted::make([this](HRESULT result, ICoreWebView2Controller* controller) {
                       return attach(result, controller);
                     }).get());
  if (FAILED(started)) return fail(kWindowFailed + hresult_text(started));
  return S_OK;
}

HRESULT WebViewHost::attach(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) return fail(kWindowFailed + hresult_text(FAILED(result) ? result : E_POINTER));
  if (closed_) {
    controller->Close();  // the window went away meanwhile
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
  // A controller without a view is a failure too: every later step goes through view_.
  if (FAILED(controller->get_CoreWebView2(view_.put())) || !view_)
    return fail(std::string(kWindowFailed) + "the web view has no content");
  apply_settings();
  RECT bounds;
  // The view starts at the window's current client area; later sizes come through fit from the
  // window's resize events.
  if (GetClientRect(setup_.window, &bounds)) fit(bounds);
  // Handlers are subscribed before Navigate, so the first page's own requests and messages already
  // reach them; without the resource handler the page's files would not be served.
  if (!subscribe()) return fail(std::string(kWindowFailed) + "the web view takes no handlers");
  // The address is kWebView2PageOrigin followed by the entry's page path.
  const HRESULT navigated = view_->Navigate(to_wide(std::string(kWebView2PageOrigin) + setup_.page).c_str());
  if (FAILED(navigated)) return fail(kWindowFailed + hresult_text(navigated));
  focus();
  return S_OK;
}

void WebViewHost::apply_settings() {
  // Runtimes that lack ICoreWebView2Controller2 or ICoreWebView2Controller4 skip those settings
  // instead of failing.
  if (auto coloured = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    const Rgba& c = setup_.background;
    // COREWEBVIEW2_COLOR lists alpha first, unlike the order of Rgba's names.
    coloured->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{c.a, c.r, c.g, c.b});
  }
  if (auto drops = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4))
    drops->put_AllowExternalDrop(setup_.drag_drop ? TRUE : FALSE);
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_IsZoomControlEnabled(FALSE);
    // The developer tools reach the page's bridge: only a build started with a debugging port has them.
    settings->put_AreDevToolsEnabled(setup_.dev_tools ? TRUE : FALSE);
    // A page that cannot be shown ends the launcher with a message: the view's own error page has no way
    // out of the undecorated window.
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
  }
}

bool WebViewHost::subscribe() {
  // The bridge script runs in each new document before the page's own scripts; the result of this
  // call is not checked.
  view_->AddScriptToExecuteOnDocumentCreated(to_wide(setup_.page_script).c_str(), nullptr);
  const std::wstring pages = to_wide(std::string(kWebView2PageOrigin) + "*");
  // Only addresses under the page origin are intercepted, for every kind of resource.
  view_->AddWebResourceRequestedFilter(pages.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto& s = subscriptions_;
  // s.view is true only when every add succeeded; && stops at the first failure, and close removes
  // the handlers only while s.view is set.
  s.view = SUCCEEDED(view_->add_WebResourceRequested(
               WebResourceRequested::make([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                 return serve_page_file(args);
               }).get(),
               &s.resources)) &&
           SUCCEEDED(view_->add_WebMessageReceived(
               WebMessageReceived::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                 return message_received(args);
               }).get(),
               &s.messages)) &&
           SUCCEEDED(view_->add_ContentLoading(
               ContentLoading::make([this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                 events_.page_loading();
                 return S_OK;
               }).get(),
               &s.loading)) &&
           SUCCEEDED(view_->add_NavigationCompleted(
               NavigationCompleted::make([this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                 return navigation_completed(args);
               }).get(),
               &s.navigations)) &&
           SUCCEEDED(view_->add_ProcessFailed(
               ProcessFailed::make([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                 return process_failed(args);
               }).get(),
               &s.failures));
  return s.view;
}

HRESULT WebViewHost::serve_page_file(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  // A request whose address cannot be read gets no response from here.
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) return S_OK;
  // asset_path_of yields a path only for addresses under the origin; any other address, or a path
  // assets_ has no file for, becomes an empty 404.
  const auto path = asset_path_of(take_com_text(uri), kWebView2PageOrigin);
  const auto body = path ? assets_(*path) : std::nullopt;
  ComPtr<IStream> stream;
  if (body) {
    stream = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()), static_cast<UINT>(body->size())));
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring headers = body ? L"Content-Type: " + to_wide(content_type_of(*path)) : L"";
  environment_->CreateWebResourceResponse(stream.get(), body ? 200 : 404, body ? L"OK" : L"Not Found", headers.c_str(),
                                          response.put());
  // If the response could not be made, none is set.
  if (response) args->put_Response(response.get());
  return S_OK;
}

// WebView2 reports here only what the top frame posted; the messages of frames go elsewhere.
HRESULT WebViewHost::message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  // The sender is read first, so a message whose source cannot be read is dropped before its text
  // is taken.
  if (FAILED(args->get_Source(&source))) return S_OK;
  const std::string sender = take_com_text(source);
  LPWSTR text = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;  // posted as something other than a string
  events_.page_message(sender, take_com_text(text));
  return S_OK;
}

// A navigation that another one replaced is cancelled, not failed.
HRESULT WebViewHost::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // A success, or a result that cannot be read, ends here; if get_WebErrorStatus fails, status
  // stays UNKNOWN and still counts as a failure.
  if (FAILED(args->get_IsSuccess(&success)) || success) return S_OK;
  args->get_WebErrorStatus(&status);
  // A failed load while the view shows another origin's address is not taken for the launcher's
  // page failing.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED || !showing_own_page()) return S_OK;
  return fail(kWindowFailed + std::string("the page did not load, web error status ") +
              std::to_string(static_cast<int>(status)));
}

HRESULT WebViewHost::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  // One timestamp serves both kinds of renderer trouble.
  const auto now = RendererRecovery::Clock::now();
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The view is closed for good; a new one would need a new start.
      browser_gone_ = true;
      return fail(kBrowserExited);
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The view shows an empty page, without the page's own close button: load the page again.
      recover(recovery_.renderer_exited(now), kPageKeepsCrashing);
      return S_OK;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      recover(recovery_.renderer_unresponsive(now), kPageNotAnswering);
      return S_OK;
    default:
      // The view recovers from the other processes' ends by itself.
      return S_OK;
  }
}

// recovery_ decides from the recent crashes whether to reload or give up; any other step does
// nothing here.
void WebViewHost::recover(RendererRecovery::Step step, const char* given_up) {
  if (step == RendererRecovery::Step::give_up) {
    fail(given_up);
  } else if (step == RendererRecovery::Step::reload) {
    // The reload runs later from the window thread's queue, so view_ and closed_ are checked
    // again: close may have run meanwhile.
    post_([this] {
      if (view_ && !closed_ && FAILED(view_->Reload())) fail(kBrowserExited);
    });
  }
}

HRESULT WebViewHost::fail(const std::string& message) {
  // failed_ lets only the first failure reach events_; later ones are dropped, so view_failed runs
  // at most once.
  if (failed_) return S_OK;
  failed_ = true;
  // Posted so that view_failed, which ends the loop and closes this view, runs outside the
  // WebView2 handler that reported the failure.
  post_([this, message] { events_.view_failed(message); });
  return S_OK;
}

void WebViewHost::fit(const RECT& bounds) {
  // These calls do nothing before attach has a controller or after close has dropped it.
  if (controller_) controller_->put_Bounds(bounds);
}

void WebViewHost::set_visible(bool visible) {
  if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
}

void WebViewHost::parent_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

bool WebViewHost::showing_own_page() {
  LPWSTR source = nullptr;
  // A view that is missing, or whose address cannot be read, counts as not showing the own page.
  return view_ && SUCCEEDED(view_->get_Source(&source)) && is_own_page(take_com_text(source), kWebView2PageOrigin);
}

// Events and replies never reach a page of another origin.
void WebViewHost::run_script(const std::string& script) {
  // Checked at each call, since the view may have navigated to another address since the last one.
  if (showing_own_page()) view_->ExecuteScript(to_wide(script).c_str(), nullptr);
}

bool WebViewHost::close(std::function<void()> exited) {
  // Set before anything else, so completions still pending close the controller they receive
  // instead of attaching it.
  closed_ = true;
  if (!controller_) return false;
  auto& s = subscriptions_;
  if (s.view) {
    view_->remove_WebResourceRequested(s.resources);
    view_->remove_WebMessageReceived(s.messages);
    view_->remove_ContentLoading(s.loading);
    view_->remove_NavigationCompleted(s.navigations);
    view_->remove_ProcessFailed(s.failures);
    s.view = false;
  }
  // The exit is watched only where the runtime offers ICoreWebView2Environment5 and the browser
  // has not already gone; otherwise false is returned and the caller quits without waiting.
  if (auto watched = environment_.query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
      watched && !browser_gone_) {
    s.browser = SUCCEEDED(watched->add_BrowserProcessExited(
        BrowserProcessExited::make([this, exited](ICoreWebView2Environment*,
                                                  ICoreWebView2BrowserProcessExitedEventArgs*) {
          // exited runs from the window thread's queue, not inside the WebView2 handler.
          post_(exited);
          return S_OK;
        }).get(),
        &s.browser_exit));
  }
  // Closing the view lets the browser write what the page stored, and then end.
  controller_->Close();
  // With view_ and controller_ dropped, fit, focus, set_visible and run_script do nothing from
  // here on.
  view_.reset();
  controller_.reset();
  // True tells the caller that exited will be posted once the browser ends.
  return s.browser;
}

void WebViewHost::release() {
  auto& s = subscriptions_;
  if (s.browser) {
    // Removed so that a late exit can no longer post exited once the shell has quit.
    if (auto watched = environment_.query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5))
      watched->remove_BrowserProcessExited(s.browser_exit);
    s.browser = false;
  }
  environment_.reset();
}

}  // namespace kovalt::platform::windows

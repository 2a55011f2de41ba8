/*
 * Loads the WebView2 loader library, looks up its environment-creation and runtime-version
 * functions, and checks that a runtime is installed. The result is either a loader holding the
 * creation function or a record for the player. That record is the loader-file message without a
 * remedy when either function is not found. It is the runtime message, offering to open the
 * download page, when no runtime answers.
 */
#include "platform/windows/webview2_loader.h"

#include "platform/windows/module_function.h"

namespace kovalt::platform::windows {

namespace {

using RuntimeVersionFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

constexpr const char* kLoaderMissing =
    "Файл WebView2Loader.dll лаунчера не найден или повреждён. Переустановите лаунчер.";
constexpr const char* kRuntimeMissing =
    "Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет. Установите "
    "WebView2 Runtime с сайта Microsoft и запустите лаунчер снова.";
constexpr const char* kOfferRuntimePage = "Открыть страницу загрузки WebView2 Runtime на сайте Microsoft?";
constexpr const char* kRuntimePage = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Passing nullptr as the browser folder asks about installed runtimes. A runtime counts as found
// only when the call succeeds and returns a non-empty string. CoTaskMemFree accepts null, so the
// string is released on every path.
bool runtime_installed(RuntimeVersionFunction runtime_version) {
  LPWSTR version = nullptr;
  const HRESULT result = runtime_version(nullptr, &version);
  const bool found = SUCCEEDED(result) && version && *version;
  CoTaskMemFree(version);
  return found;
}

}  // namespace

std::variant<WebView2Loader, WebView2LoaderMissing> load_webview2_loader() {
  // Only the launcher's own copy: a file of that name in the current folder or along the search path is
  // someone else's.
  const HMODULE module = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  WebView2Loader loader;
  loader.create_environment =
      module_function<CreateEnvironmentFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
  const auto runtime_version =
      module_function<RuntimeVersionFunction>(module, "GetAvailableCoreWebView2BrowserVersionString");
  // Both functions are needed. The runtime check cannot run without the second one.
  if (!loader.create_environment || !runtime_version) return WebView2LoaderMissing{kLoaderMissing, std::nullopt};
  // The remedy pairs the question put to the player with the page opened on yes.
  if (!runtime_installed(runtime_version))
    return WebView2LoaderMissing{kRuntimeMissing, FailureRemedy{kOfferRuntimePage, kRuntimePage}};
  return loader;
}

}  // namespace kovalt::platform::windows

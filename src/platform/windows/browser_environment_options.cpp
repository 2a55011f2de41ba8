/*
 * Implements WebView2's environment options as a COM object that keeps each property as last set
 * and gives it back from the matching getter. Text getters copy the stored wide string into COM
 * task memory that the caller frees. browser_environment_options builds one instance holding the
 * given browser arguments and wraps it with ComPtr::adopt. The language starts empty, single
 * sign-on off, and the target version at the build's configured value.
 */
#include "platform/windows/browser_environment_options.h"

#include "platform/windows/com_object.h"

#include <cstring>

namespace kovalt::platform::windows {

namespace {

// Text handed out through a COM getter belongs to the caller, who frees it with CoTaskMemFree.
HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  // A null out-pointer is refused before anything is allocated.
  if (!out) return E_POINTER;
  // Counts the terminating null: "abc" needs 4 wchar_t, 8 bytes with Windows' 2-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring browser_args) : browser_args_(std::move(browser_args)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(browser_args_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    // A null text is stored as empty, as in the other string setters.
    browser_args_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return hand_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
    single_sign_on_ = value;
    return S_OK;
  }

 private:
  std::wstring browser_args_;
  std::wstring language_;
  // Replaced only by put_TargetCompatibleBrowserVersion.
  std::wstring target_version_ = KOVALT_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> browser_environment_options(const std::wstring& browser_args) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(browser_args));
}

}  // namespace kovalt::platform::windows

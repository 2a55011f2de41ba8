// A COM handler object around a function: WebView2 reports completions and events through small
// single-method interfaces, which this makes from a lambda (mingw has no WRL to do it).
#pragma once

#include "platform/windows/com_object.h"
#include "platform/windows/com_ptr.h"

#include <functional>

namespace kovalt::platform::windows {

template <class Interface, const IID& kIid, class... Args>
class ComCallback final : public ComObject<Interface, kIid> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> make(Function function) {
    return ComPtr<Interface>::adopt(new ComCallback(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  explicit ComCallback(Function function) : function_(std::move(function)) {}
  Function function_;
};

}  // namespace kovalt::platform::windows

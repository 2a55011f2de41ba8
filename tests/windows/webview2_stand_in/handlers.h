// The launcher's handlers of one event, as add_/remove_ keep them, and their invocation through the rules
// of browser_thread.h.
#pragma once

#include "com_base.h"

#include <WebView2.h>

#include <vector>

namespace kovalt::webview2_stand_in {

long long next_registration();

template <class Handler>
class Handlers {
 public:
  explicit Handlers(const char* kind) : kind_(kind) {}

  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = next_registration();
    list_.push_back({token->value, Held<Handler>(handler, kind_)});
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(list_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  void clear() { list_.clear(); }
  bool empty() const { return list_.empty(); }

  // Each handler in turn, each as a delivery of its own; a handler removed meanwhile is still called once.
  template <class... Args>
  void invoke(Args... args) {
    std::vector<Handler*> now;
    for (const auto& entry : list_) {
      entry.second.get()->AddRef();
      now.push_back(entry.second.get());
    }
    for (Handler* handler : now) {
      deliver(kind_, [&] { handler->Invoke(args...); });
      handler->Release();
    }
  }

 private:
  const char* kind_;
  std::vector<std::pair<long long, Held<Handler>>> list_;
};

}  // namespace kovalt::webview2_stand_in

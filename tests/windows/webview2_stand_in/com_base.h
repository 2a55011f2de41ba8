// The IUnknown part of the stand-in's objects, and the references it keeps to the launcher's handlers;
// both counted, so that what is left at process end can be reported.
#pragma once

#include "browser_thread.h"
#include "record.h"

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kovalt::webview2_stand_in {

// Base: a generated Unimplemented... class. iids: every interface the object answers to besides IUnknown.
template <class Base>
class Object : public Base {
 public:
  Object(const char* type, std::initializer_list<const IID*> iids) : type_(type), iids_(iids) { object_made(type_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { object_freed(type_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    bool offered = iid == IID_IUnknown;
    for (const IID* known : iids_) offered = offered || iid == *known;
    if (!offered) return E_NOINTERFACE;
    *out = static_cast<Base*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  HRESULT unimplemented(const char* method) override {
    if (!on_browser_thread(method)) return RPC_E_WRONG_THREAD;
    record({{"unimplemented", method}});
    return E_NOTIMPL;
  }

 private:
  std::atomic<ULONG> references_{1};
  const char* type_;
  std::vector<const IID*> iids_;
};

// One reference to a handler of the launcher's, counted while held.
template <class Handler>
class Held {
 public:
  Held() = default;
  Held(Handler* handler, const char* kind) : handler_(handler), kind_(kind) {
    if (handler_) {
      handler_->AddRef();
      handler_taken(kind_);
    }
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept : handler_(std::exchange(other.handler_, nullptr)), kind_(other.kind_) {}
  Held& operator=(Held&& other) noexcept {
    reset();
    handler_ = std::exchange(other.handler_, nullptr);
    kind_ = other.kind_;
    return *this;
  }
  ~Held() { reset(); }

  void reset() {
    if (!handler_) return;
    std::exchange(handler_, nullptr)->Release();
    handler_let_go(kind_);
  }
  Handler* get() const { return handler_; }
  explicit operator bool() const { return handler_ != nullptr; }

 private:
  Handler* handler_ = nullptr;
  const char* kind_ = "";
};

// One reference to one of the stand-in's own objects.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* raw) : raw_(raw) {}  // takes over a reference
  static Ref share(T* raw) {
    if (raw) raw->AddRef();
    return Ref(raw);
  }
  Ref(const Ref& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Ref() { reset(); }
  void reset() {
    if (raw_) std::exchange(raw_, nullptr)->Release();
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

 private:
  T* raw_ = nullptr;
};

}  // namespace kovalt::webview2_stand_in

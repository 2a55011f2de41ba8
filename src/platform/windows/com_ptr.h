// Holds one reference to a COM object and lets it go at the end of its life.
#pragma once

#include <unknwn.h>

#include <utility>

namespace kovalt::platform::windows {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* raw) {
    ComPtr p;
    p.raw_ = raw;
    return p;
  }
  // Adds a reference of its own.
  static ComPtr share(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (raw_) std::exchange(raw_, nullptr)->Release();
  }
  // The slot a creating call fills; whatever was held is let go first.
  T** put() {
    reset();
    return &raw_;
  }
  // The same object through another of its interfaces, or empty.
  template <class U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> other;
    if (raw_) raw_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

 private:
  T* raw_ = nullptr;
};

}  // namespace kovalt::platform::windows

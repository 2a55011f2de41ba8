// A function of a DLL looked up by name, typed as the caller declares it; null when the DLL lacks it
// (functions of newer Windows versions and of the web view's loader are looked up this way).
#pragma once

#include <windows.h>

namespace kovalt::platform::windows {

template <class Function>
Function module_function(HMODULE module, const char* name) {
  if (!module) return nullptr;
  // Through the generic function type, which any function pointer may be cast from and to.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace kovalt::platform::windows

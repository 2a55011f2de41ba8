/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion calls, and copies wide text into
 * COM task memory for getters.
 */
#include "text.h"

#include <cstring>

namespace kovalt::webview2_stand_in {

std::string utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // size counts the terminating null, so L"ab" gives 3 and a 2-byte string.
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // Copies the terminator too, so 3 characters take 8 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

}  // namespace kovalt::webview2_stand_in

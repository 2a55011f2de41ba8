// UTF-8 and UTF-16 conversions, and text handed out through COM getters.
#pragma once

#include <windows.h>

#include <string>

namespace kovalt::webview2_stand_in {

std::string utf8(const wchar_t* text);
std::wstring wide(const std::string& text);
// A copy for the caller, who frees it with CoTaskMemFree.
HRESULT hand_out(const std::wstring& text, LPWSTR* out);

}  // namespace kovalt::webview2_stand_in

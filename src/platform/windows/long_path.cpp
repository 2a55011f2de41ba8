#include "platform/windows/long_path.h"

#include "platform/os_error.h"

#include <windows.h>

#include <vector>

namespace kovalt::platform {

namespace {

constexpr std::wstring_view kLiteralPrefix = LR"(\\?\)";
constexpr std::wstring_view kDevicePrefix = LR"(\\.\)";
constexpr std::size_t kLongestPath = 32767;  // UTF-16 units: 65,534 bytes, the most that 16 bits count

// What the system makes of the start of a path that is not complete by itself: the current folder (""), the
// current folder of a drive ("C:") or the root of the current drive ("\").
std::wstring system_full_path(const std::wstring& anchor) {
  const std::wstring given = anchor.empty() ? L"." : anchor;
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return given;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length);
  }
}

// A full path in the form that the system takes literally.
std::wstring literal_form(const std::wstring& full) {
  if (full.starts_with(kLiteralPrefix) || full.starts_with(kDevicePrefix)) return full;
  if (full.starts_with(LR"(\\)")) return std::wstring(LR"(\\?\UNC\)") + full.substr(2);
  const bool drive_absolute = full.size() >= 3 && full[1] == L':' && full[2] == L'\\';
  return drive_absolute ? std::wstring(kLiteralPrefix) + full : full;
}

}  // namespace

std::filesystem::path full_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  // Already literal, or a device name that was asked for as one.
  if (text.starts_with(kLiteralPrefix) || text.starts_with(kDevicePrefix)) return text;
  const std::filesystem::path given(text);
  if (given.has_root_name() && given.has_root_directory()) return given.lexically_normal();
  const std::wstring anchor = given.root_name().native() + given.root_directory().native();
  return (std::filesystem::path(system_full_path(anchor)) / given.relative_path()).lexically_normal();
}

Result<std::wstring> long_path(const std::filesystem::path& path) {
  std::wstring literal = literal_form(full_path(path).native());
  if (literal.size() > kLongestPath) return Failure{os_error_text(ERROR_FILENAME_EXCED_RANGE)};
  return literal;
}

}  // namespace kovalt::platform

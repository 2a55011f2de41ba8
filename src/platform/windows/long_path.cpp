#include "platform/windows/long_path.h"

namespace kovalt::platform {

std::wstring long_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  if (text.starts_with(LR"(\\?\)")) return text;
  if (text.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + text.substr(2);
  // The prefixed form is taken literally: only a drive-absolute path without "." or ".." parts may carry it.
  const bool drive_absolute = text.size() >= 3 && text[1] == L':' && text[2] == L'\\';
  const bool has_dot_parts = text.find(L"\\.\\") != std::wstring::npos || text.find(L"\\..\\") != std::wstring::npos ||
                             text.ends_with(L"\\.") || text.ends_with(L"\\..");
  return drive_absolute && !has_dot_parts ? LR"(\\?\)" + text : text;
}

}  // namespace kovalt::platform

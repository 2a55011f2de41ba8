// Text between the UTF-8 of the launcher and the UTF-16 of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace kovalt::platform::windows {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace kovalt::platform::windows

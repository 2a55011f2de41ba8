// The system's Unicode lower-casing of UTF-16 text, the same whatever the user's language.
#pragma once

#include <string>
#include <string_view>

namespace kovalt::platform::windows {

std::wstring lower_case(std::wstring_view text);

}  // namespace kovalt::platform::windows

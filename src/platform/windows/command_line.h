// A Windows command line: one text that the started program splits into its arguments again by the
// rules of CommandLineToArgvW and the C runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovalt::platform {

// The words quoted where needed, joined by spaces, so that each reaches the program as one argument.
std::wstring command_line(const std::vector<std::wstring>& words);

}  // namespace kovalt::platform

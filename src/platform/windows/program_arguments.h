// The argument part of a Windows command line.
#pragma once

#include <string_view>

namespace kovalt::platform::windows {

// What follows the program's name, by the rules that CommandLineToArgvW and the C runtime apply to the
// first word: a quoted name ends at the next quote, an unquoted one at the first space or tab; the blanks
// after it are dropped.
std::wstring_view arguments_after_program(std::wstring_view command_line);

}  // namespace kovalt::platform::windows

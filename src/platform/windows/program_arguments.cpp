/*
 * Gives the process's arguments as UTF-8, taken from the command line the system holds, with the
 * program's name and the blanks after it cut off.
 */
#include "platform/windows/program_arguments.h"

#include "platform/program_arguments.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kovalt::platform {

namespace windows {

std::wstring_view arguments_after_program(std::wstring_view line) {
  std::size_t end = 0;
  if (line.starts_with(L'"')) {
    end = line.find(L'"', 1);
    // An unclosed quote makes the whole line the name, so the line "a b with a leading quote
    // leaves no arguments.
    end = end == std::wstring_view::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = line.size();
  }
  const std::size_t start = line.find_first_not_of(L" \t", end);
  return start == std::wstring_view::npos ? std::wstring_view{} : line.substr(start);
}

}  // namespace windows

std::string program_arguments() { return windows::to_utf8(windows::arguments_after_program(GetCommandLineW())); }

}  // namespace kovalt::platform

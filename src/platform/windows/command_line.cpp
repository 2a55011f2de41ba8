#include "platform/windows/command_line.h"

namespace kovalt::platform {

namespace {

void append_quoted(std::wstring& line, std::wstring_view word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += word;
    return;
  }
  // Inside quotes, backslashes count only before a quote: those are doubled, and so are the ones before
  // the closing quote; a quote itself is escaped by one more backslash.
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring command_line(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const auto& word : words) {
    if (!line.empty()) line += L' ';
    append_quoted(line, word);
  }
  return line;
}

}  // namespace kovalt::platform

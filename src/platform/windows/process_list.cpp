// The system's tasklist, filtered by the image name, lists the matching processes as CSV lines whose
// first field is the quoted image name.
#include "platform/process_list.h"

#include "platform/windows/child_process.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kovalt::platform {

namespace {

// The system's Unicode lower-casing, the same whatever the user's language.
std::wstring lower_case(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr, 0);
  std::wstring lower(static_cast<std::size_t>(length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()), lower.data(),
                length, nullptr, nullptr, 0);
  return lower;
}

}  // namespace

bool is_process_running(std::string_view exe_name) {
  const std::wstring name = windows::to_wide(exe_name);
  const auto listing = run_for_output(command_line({L"tasklist", L"/FI", L"IMAGENAME eq " + name, L"/NH", L"/FO", L"CSV"}));
  if (!listing) return false;
  // A quoted field, so that a message of tasklist that merely mentions the name does not count.
  return lower_case(windows::to_wide(*listing)).find(L'"' + lower_case(name) + L'"') != std::wstring::npos;
}

}  // namespace kovalt::platform

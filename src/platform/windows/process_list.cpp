// The system's tasklist, filtered by the image name, lists the matching processes as CSV lines whose
// first field is the quoted image name.
#include "platform/process_list.h"

#include "platform/windows/child_process.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_lower_case.h"
#include "platform/windows/wide_text.h"

namespace kovalt::platform {

bool is_process_running(std::string_view exe_name) {
  const std::wstring name = windows::to_wide(exe_name);
  const auto listing = run_for_output(
      L"tasklist.exe", command_line({L"tasklist", L"/FI", L"IMAGENAME eq " + name, L"/NH", L"/FO", L"CSV"}));
  if (!listing) return false;
  // A quoted field, so that a message of tasklist that merely mentions the name does not count.
  const std::wstring quoted_name = L'"' + windows::lower_case(name) + L'"';
  return windows::lower_case(windows::to_wide(*listing)).find(quoted_name) != std::wstring::npos;
}

}  // namespace kovalt::platform

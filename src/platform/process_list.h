// The programs running on this machine.
#pragma once

#include <string_view>

namespace kovalt::platform {

// Whether a process runs from an executable file of this name (such as "steam.exe"), ignoring case. Never
// an error: when the system cannot be asked, the answer is false.
bool is_process_running(std::string_view exe_name);

}  // namespace kovalt::platform

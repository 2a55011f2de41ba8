// The programs running on this machine.
#pragma once

#include <string>
#include <vector>

namespace kovalt::platform {

// The executable file name of every running process that can be examined (a process may give more than
// one name); empty when the list cannot be read.
std::vector<std::string> running_process_names();

}  // namespace kovalt::platform

// The arguments the running program was started with, to hand on to the program an installer starts again.
#pragma once

#include <string>

namespace kovalt::platform {

// Windows: the command line after the program's own name, as the system passed it (UTF-8), so that the
// arguments reach the restarted program as they reached this one. Linux: empty; the desktop's package
// installer starts nothing again.
std::string program_arguments();

}  // namespace kovalt::platform

// Tells the player why the launcher cannot start or go on. The message goes to the error stream; a
// program started from the Start menu has none, and there a message box shows it instead.
#pragma once

#include <string>

namespace kovalt::platform {

void report_failure(const std::string& message);

}  // namespace kovalt::platform

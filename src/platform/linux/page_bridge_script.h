// The script put into the launcher's own page before any of its scripts run: it gives the page the global
// __KOVALT__ with invoke(command, args) and listen(event, handler), and makes the drag strip move the window.
#pragma once

#include <string>

namespace kovalt::platform::linux_shell {

// The token travels with every message and is known only to this script's closure in the top frame of
// our page, so that messages from any other frame or origin can be told apart and dropped.
std::string page_bridge_script(const std::string& token);

}  // namespace kovalt::platform::linux_shell

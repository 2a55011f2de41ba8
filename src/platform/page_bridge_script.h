// The script put into the launcher's own page before any of its scripts run: it gives the page the global
// __KOVALT__ with invoke(command, args) and listen(event, handler), and makes the drag strip move the window.
// It posts to whichever message channel the web view offers (WebKit's message handler or WebView2's).
#pragma once

#include <string>
#include <string_view>

namespace kovalt::platform {

// The token travels with every message and is known only to this script's closure in the top frame of
// our page, so that messages from any other frame or origin can be told apart and dropped. The script
// does nothing in a frame or in a page outside the origin.
std::string page_bridge_script(std::string_view token, std::string_view origin);

}  // namespace kovalt::platform

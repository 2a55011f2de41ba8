/*
 * Turns the page's link request into a URL and passes it to the system's handler. Site and chat
 * links come from the server configuration, and Workshop ids become a Steam community URL;
 * anything else produces the no-link message.
 */
#include "host/open_link.h"

#include "host/messages.h"
#include "host/server_config.h"
#include "host/unicode_text.h"
#include "platform/url_opener.h"

#include <algorithm>

namespace kovalt {

namespace {

std::string link_for(const std::string& what) {
  constexpr std::string_view kWorkshopPrefix = "ws:";
  if (what == "site") return load_server_config().site;
  if (what == "discord") return load_server_config().discord;
  // std::min keeps substr in range when `what` is shorter than the prefix; for "ws:123" the item
  // is "123".
  const std::string_view item = std::string_view(what).substr(std::min(what.size(), kWorkshopPrefix.size()));
  if (what.starts_with(kWorkshopPrefix) && !item.empty() && is_ascii_digits(item))
    return "steam://url/CommunityFilePage/" + std::string(item);
  return {};
}

}  // namespace

CommandResult open_link(platform::AppHandle& app, const std::string& what) {
  const std::string link = link_for(what);
  if (link.empty()) return ErrorText{std::string(messages::no_link)};
  if (auto opened = platform::open_url(app, link); !opened) return ErrorText{opened.error()};
  return nlohmann::json(nullptr);
}

}  // namespace kovalt

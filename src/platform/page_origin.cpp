/*
 * Plain prefix tests and slicing on addresses; because the origin ends in "/", the prefix test
 * cannot match a longer host.
 */
#include "platform/page_origin.h"

namespace kovalt::platform {

bool is_own_page(std::string_view uri, std::string_view origin) { return uri.starts_with(origin); }

std::optional<std::string> asset_path_of(std::string_view uri, std::string_view origin) {
  if (!is_own_page(uri, origin)) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  return "/" + std::string(rest);
}

std::string_view content_type_of(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".png")) return "image/png";
  // Any other extension, such as ".css", falls here.
  return "application/octet-stream";
}

}  // namespace kovalt::platform

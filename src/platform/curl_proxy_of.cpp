#include "platform/system_proxy.h"

#include <algorithm>
#include <vector>

namespace kovalt::platform {

namespace {

std::vector<std::string_view> entries_of(std::string_view list) {
  std::vector<std::string_view> entries;
  constexpr std::string_view separators = "; \t\r\n";
  for (std::size_t at = list.find_first_not_of(separators); at != std::string_view::npos;
       at = list.find_first_not_of(separators, at)) {
    const std::size_t end = std::min(list.find_first_of(separators, at), list.size());
    entries.push_back(list.substr(at, end - at));
    at = end;
  }
  return entries;
}

// curl matches a name and every name below it; it knows no wildcards but the lone "*".
std::optional<std::string> curl_no_proxy_entry(std::string_view pattern) {
  if (pattern == "<local>") return "localhost,127.0.0.1,::1";
  if (pattern == "*") return "*";
  if (pattern.starts_with("<")) return std::nullopt;  // the system's other special names
  if (pattern.starts_with("*.")) pattern.remove_prefix(1);
  if (pattern.empty() || pattern.find('*') != std::string_view::npos) return std::nullopt;
  return std::string(pattern);
}

// A proxy written without a scheme is an HTTP proxy, except the "socks" entry: Windows speaks SOCKS
// version 4 to it.
std::string curl_proxy_address(std::string_view address, bool socks) {
  if (address.find("://") != std::string_view::npos || !socks) return std::string(address);
  return "socks4://" + std::string(address);
}

}  // namespace

std::optional<CurlProxy> curl_proxy_of(std::string_view proxy_list, std::string_view bypass_list,
                                       std::string_view url) {
  const std::string_view scheme = url.substr(0, url.find(':'));
  // The scheme's own entry, else one for every scheme, else the SOCKS proxy, which takes every scheme
  // that has none of its own.
  std::optional<std::string> own, every, socks;
  for (const std::string_view entry : entries_of(proxy_list)) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (!every) every = curl_proxy_address(entry, false);
      continue;
    }
    const std::string_view key = entry.substr(0, equals), address = entry.substr(equals + 1);
    if (address.empty()) continue;
    if (key == scheme && !own) own = curl_proxy_address(address, false);
    if (key == "socks" && !socks) socks = curl_proxy_address(address, true);
  }
  auto proxy = own ? own : every ? every : socks;
  if (!proxy) return std::nullopt;
  std::string no_proxy;
  for (const std::string_view pattern : entries_of(bypass_list))
    if (const auto entry = curl_no_proxy_entry(pattern)) no_proxy += (no_proxy.empty() ? "" : ",") + *entry;
  return CurlProxy{*std::move(proxy), std::move(no_proxy)};
}

}  // namespace kovalt::platform

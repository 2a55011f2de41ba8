/*
 * Chooses and checks the URLs where the release document is asked for, and fills in the
 * placeholders of one of them. update_endpoints keeps the configured list when it has entries and
 * the settings' list otherwise, normalizes each entry through libcurl's URL parser, and refuses
 * the whole list over one non-https entry unless insecure transport is allowed. expand_endpoint
 * then puts build-target values into a chosen endpoint.
 */
#include "update/update_endpoints.h"

#include "platform/build_target.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <utility>

namespace kovalt {

namespace {

struct ParsedUrl {
  std::string text;
  std::string scheme;
};

std::optional<ParsedUrl> parse_url(const std::string& text) {
  // CURLU_NON_SUPPORT_SCHEME lets schemes that libcurl cannot fetch still parse, so the scheme
  // check in update_endpoints rejects them with its own message instead of dropping them.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* full = nullptr;
  char* scheme = nullptr;
  std::optional<ParsedUrl> parsed;
  if (curl_url_get(url.get(), CURLUPART_URL, &full, 0) == CURLUE_OK &&
      curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
    parsed = ParsedUrl{full, scheme};
  curl_free(full);
  curl_free(scheme);
  return parsed;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search starts again just behind the inserted text, so a value that itself contains the
  // placeholder is not replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::variant<std::vector<std::string>, std::string> update_endpoints(const UpdaterSettings& settings,
                                                                     const std::vector<std::string>& configured) {
  // A configured list whose entries all fail to parse does not fall back to the settings' list; it
  // ends in the "no endpoints" error.
  const auto& chosen = configured.empty() ? settings.endpoints : configured;
  std::vector<std::string> endpoints;
  for (const auto& entry : chosen) {
    const auto url = parse_url(entry);
    if (!url) continue;  // unusable entries are skipped without a trace
    if (url->scheme != "https" && !settings.insecure_transport_allowed)
      return std::string("The configured updater endpoint must use a secure protocol like `https`.");
    // The URL as libcurl normalized it is kept, not the entry as written.
    endpoints.push_back(url->text);
  }
  if (endpoints.empty()) return std::string("Updater does not have any endpoints set.");
  return endpoints;
}

std::string expand_endpoint(std::string_view endpoint, std::string_view current_version) {
  const auto target = platform::build_target();
  const std::pair<std::string_view, std::string_view> placeholders[] = {
      {"current_version", current_version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.installer_kind},
  };
  std::string url(endpoint);
  for (const auto& [name, value] : placeholders) {
    replace_all(url, "{{" + std::string(name) + "}}", value);
    // This also covers endpoints whose braces are percent-encoded.
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return url;
}

}  // namespace kovalt

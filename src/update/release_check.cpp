#include "update/release_check.h"

#include "update/update_endpoints.h"
#include "update/update_http.h"

namespace kovalt {

namespace {

constexpr long kNoContent = 204;
// A silent host must not hold the launcher's start: it counts as no update, like a failed request.
constexpr std::chrono::seconds kTimeLimit{10};
// A release document is a few hundred bytes; anything far larger is not one.
constexpr std::uint64_t kMaxDocument = 1 << 20;

}  // namespace

CheckOutcome check_release(const std::vector<std::string>& endpoints, const SemVer& running) {
  std::optional<ReleaseDocument> document;
  std::optional<std::string> last_error;
  for (const auto& endpoint : endpoints) {
    auto reply = update_get({.url = expand_endpoint(endpoint, running.text()),
                             .accept = "application/json",
                             .timeout = kTimeLimit,
                             .max_body = kMaxDocument});
    if (auto* error = std::get_if<std::string>(&reply)) {
      last_error = std::move(*error);
      continue;
    }
    const auto& response = std::get<UpdateResponse>(reply);
    if (response.status == kNoContent) return {};
    // Another failure status passes the endpoint over without replacing an earlier error.
    if (!is_success(response.status)) continue;
    auto read = read_release_document(response.body);
    if (auto* error = std::get_if<std::string>(&read)) {
      last_error = std::move(*error);
      continue;
    }
    document = std::move(std::get<ReleaseDocument>(read));
    break;
  }
  if (!document) return {.error = last_error.value_or("Could not fetch a valid release JSON from the remote")};
  if (precedence(document->version, running) <= 0) return {};
  auto entry = release_entry(*document, platform_keys());
  if (auto* error = std::get_if<std::string>(&entry)) return {.error = std::move(*error)};
  return {.release = NewerRelease{document->version, std::move(std::get<ReleaseEntry>(entry))}};
}

}  // namespace kovalt

#include "status/http_status_probe.h"

#include "platform/curl_system_network.h"
#include "platform/json_nesting.h"

#include <curl/curl.h>

#include <memory>

namespace kovalt {

namespace {

constexpr long kTimeoutMs = 5000;  // connection, request and body together
// The status document is a few dozen bytes; a body far longer is not one and is not taken in.
constexpr std::size_t kMaxBody = 64 << 10;

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body_ptr) {
  auto& body = *static_cast<std::string*>(body_ptr);
  if (size * count > kMaxBody - body.size()) return 0;  // ends the transfer as failed
  body.append(data, size * count);
  return size * count;
}

// The low 32 bits of a non-negative integer member; anything else counts as missing.
std::uint32_t count_member(const nlohmann::json& document, const char* key) {
  const auto member = document.find(key);
  if (member == document.end() || !member->is_number_unsigned()) return 0;
  return static_cast<std::uint32_t>(member->get<std::uint64_t>());
}

ServerStatus status_from_document(const nlohmann::json& document) {
  ServerStatus status;
  const auto ok = document.find("ok");  // end() for anything but an object
  if (ok == document.end() || !ok->is_boolean() || !ok->get<bool>()) {
    status.err = "offline";
    return status;
  }
  status.ok = true;
  status.players = count_member(document, "players");
  status.max = count_member(document, "max");
  if (const auto time = document.find("time"); time != document.end() && time->is_string())
    status.time = time->get<std::string>();
  return status;
}

}  // namespace

std::optional<ServerStatus> http_status_probe(const std::string& url) {
  if (url.empty()) return std::nullopt;
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  platform::use_system_network(curl.get(), url);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, kTimeoutMs);
  // The usual behaviour of an HTTP client: HTTP(S) only, redirects followed.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // the probe runs on its own thread beside others
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl.get()) != CURLE_OK) return std::nullopt;
  if (!platform::json_nesting_within_limit(body)) return std::nullopt;
  const auto document = nlohmann::json::parse(body, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return status_from_document(document);
}

}  // namespace kovalt

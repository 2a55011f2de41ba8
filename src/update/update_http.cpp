/*
 * Performs one GET with libcurl, passing headers and body through two callbacks that share a
 * Transfer. on_header keeps the status line of the latest response in a redirect chain. on_body
 * checks the status before each chunk, stops the transfer on a failure status or when the body
 * would pass max_body, and otherwise appends the chunk and reports it. update_get then tells these
 * deliberate stops apart from real transfer errors by the Transfer's flags.
 */
#include "update/update_http.h"

#include "context/identity.h"
#include "platform/curl_system_network.h"

#include <curl/curl.h>

#include <memory>

namespace kovalt {

namespace {

struct Transfer {
  CURL* curl = nullptr;
  const UpdateRequest* request = nullptr;
  UpdateResponse response = {};
  bool cut_short = false;  // a failure status: its body is not wanted
  bool too_long = false;   // the body passed the request's limit
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each response of a redirect chain starts with its status line; the last one counts.
  if (line.starts_with("HTTP/")) {
    const auto space = line.find(' ');
    // "HTTP/1.1 404 Not Found\r\n" leaves "404 Not Found"; a status line without a space leaves an
    // empty text.
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    transfer.response.status_line = line;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  long status = 0;
  // The code is known once body bytes arrive, so a failure status aborts before any of its body is
  // kept.
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (!is_success(status)) {
    transfer.cut_short = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const std::string_view chunk(data, size * count);
  // Every earlier append passed this check, so the body never exceeds max_body and the subtraction
  // cannot wrap; with max_body 10, 8 bytes held and a 3-byte chunk, 3 > 2 stops the transfer.
  if (chunk.size() > transfer.request->max_body - transfer.response.body.size()) {
    transfer.too_long = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.response.body.append(chunk);
  if (transfer.request->on_chunk) {
    curl_off_t length = -1;
    // libcurl reports -1 when no Content-Length was sent, which becomes an unknown total.
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.request->on_chunk(chunk, length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  return size * count;
}

}  // namespace

bool is_success(long status) { return status >= 200 && status <= 299; }

std::variant<UpdateResponse, std::string> update_get(const UpdateRequest& request) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::string("the HTTP client could not be created");
  const std::string accept = "Accept: " + request.accept;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, accept.c_str()),
                                                                       curl_slist_free_all);
  const std::string agent = std::string("kovalt-launcher/") + identity::version;
  char error[CURL_ERROR_SIZE] = {};
  Transfer transfer{.curl = curl.get(), .request = &request, .response = {}, .cut_short = false};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  platform::use_system_network(c, request.url);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  if (request.timeout)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(*request.timeout).count()));

  const CURLcode code = curl_easy_perform(c);
  // An oversized body is reported first, because libcurl sees it only as a write error.
  if (transfer.too_long) return "the response is longer than " + std::to_string(request.max_body) + " bytes";
  // A write error caused by a failure status is the expected end of that transfer, so the response
  // with its status line is returned.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.cut_short))
    return std::string(curl_easy_strerror(code)) + (error[0] ? std::string(": ") + error : std::string());
  // Read after perform, so it is the code of the last response once redirects are followed.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace kovalt

/*
 * Wraps one libcurl easy handle, set up once in create and reused by each get. A get builds the
 * header list and points the write callback at a Transfer. The Transfer tells the sink the status
 * on the first body bytes, then passes each piece on. Afterwards get reports the status, whether
 * the sink stopped, and any libcurl error. Exceptions from the sink are caught in the callback and
 * rethrown once curl_easy_perform has returned, and status_text maps codes to reason phrases.
 */
#include "sync/http_client.h"

#include "platform/curl_system_network.h"
#include "sync/file_hash.h"

#include <curl/curl.h>

#include <exception>
#include <map>

namespace kovalt {

namespace {

constexpr long kConnectTimeoutMs = 10'000;
// A transfer that brings nothing for this long is given up like a broken one (the stop flag is only
// looked at between pieces of the body, so a stalled transfer must end by itself).
constexpr long kStallSeconds = 60;

// State of one get, shared between the write callback and get: the status is sent at most once,
// and ended_by_sink tells a sink's refusal apart from a network failure.
struct Transfer {
  CURL* curl;
  ResponseSink& sink;
  bool status_sent = false;
  bool ended_by_sink = false;
  // Carried past libcurl (C code that must not be unwound) and thrown again once it has returned.
  std::exception_ptr sink_exception = nullptr;

  bool send_status() {
    status_sent = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (!sink.on_status(status)) {
      ended_by_sink = true;
      return false;
    }
    // libcurl gives -1 when it knows no length, so only a non-negative length is passed on.
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      sink.on_announced_length(static_cast<std::uint64_t>(length));
    return true;
  }
};

// Returning a count other than the length given makes libcurl abort the transfer with a write
// error; this is how a refusal or a caught exception stops it.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  try {
    // The status is sent on the first call, once the headers are complete, and a refused status
    // ends the transfer before any body is passed.
    if (!transfer.status_sent && !transfer.send_status()) return 0;
    if (length > 0 && !transfer.sink.on_body({reinterpret_cast<const unsigned char*>(data), length})) {
      transfer.ended_by_sink = true;
      return 0;
    }
  } catch (...) {
    transfer.sink_exception = std::current_exception();
    return 0;
  }
  return length;
}

// Frees the list at the end of get, also when a sink's exception is rethrown.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& header) { list = curl_slist_append(list, header.c_str()); }
};

}  // namespace

struct HttpClient::Handle {
  CURL* curl = nullptr;
  std::vector<std::string> default_headers;
  char error_buffer[CURL_ERROR_SIZE] = {};
  ~Handle() { curl_easy_cleanup(curl); }
};

std::unique_ptr<HttpClient> HttpClient::create(std::vector<std::string> default_headers, std::string& error) {
  // curl_global_init runs once per process, on the first create; its result is kept, so a failure
  // is reported by every later create too.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) {
    error = curl_easy_strerror(global);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (!handle->curl) {
    error = "the HTTP client cannot be created";
    return nullptr;
  }
  handle->default_headers = std::move(default_headers);
  CURL* curl = handle->curl;
  CURLcode setup = CURLE_OK;
  // Stops at the first failing option, keeping its code for the error message.
  const auto set = [&](CURLoption option, auto value) {
    if (setup == CURLE_OK) setup = curl_easy_setopt(curl, option, value);
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  set(CURLOPT_BUFFERSIZE, static_cast<long>(kDownloadChunkSize));
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  // Only web addresses: a configured or redirected address cannot make the client read local files.
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_ERRORBUFFER, handle->error_buffer);
  set(CURLOPT_WRITEFUNCTION, on_write);
  if (setup != CURLE_OK) {
    error = curl_easy_strerror(setup);
    return nullptr;
  }
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(handle)));
}

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::~HttpClient() = default;

GetOutcome HttpClient::get(const std::string& url, const std::vector<std::string>& extra_headers,
                           std::optional<std::chrono::seconds> time_limit, ResponseSink& sink) {
  CURL* curl = handle_->curl;
  HeaderList headers;
  for (const auto& header : handle_->default_headers) headers.add(header);
  for (const auto& header : extra_headers) headers.add(header);
  Transfer transfer{curl, sink};
  // Cleared so that a message left by an earlier get is not reported for this one.
  handle_->error_buffer[0] = '\0';
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  platform::use_system_network(curl, url);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  // 0 means no overall limit; a limit of 30 s becomes 30000 ms.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   time_limit ? static_cast<long>(std::chrono::milliseconds(*time_limit).count()) : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = curl_easy_perform(curl);
  // The header list is unset before it is freed at scope end, so the handle never keeps a pointer
  // to freed memory.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  // Rethrown before any outcome is built, so the sink's exception reaches the caller as if get had
  // thrown it.
  if (transfer.sink_exception) std::rethrow_exception(transfer.sink_exception);

  GetOutcome outcome;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  // An answer without body bytes still has its status told.
  if (outcome.status != 0 && !transfer.status_sent) transfer.send_status();
  outcome.ended_by_sink = transfer.ended_by_sink;
  // A refusal by the sink also makes curl_easy_perform fail, but it is not reported as an error.
  if (result != CURLE_OK && !outcome.ended_by_sink) {
    const std::string detail = handle_->error_buffer[0] ? handle_->error_buffer : curl_easy_strerror(result);
    outcome.error = detail + " (" + url + ")";
  }
  return outcome;
}

std::string status_text(long status) {
  static const std::map<long, const char*> kReasons = {
      {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
      {203, "Non Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
      {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
      {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"},
      {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"}};
  const auto reason = kReasons.find(status);
  // Example: 404 gives "404 Not Found", and 299 gives "299 <unknown status code>".
  return std::to_string(status) + " " + (reason == kReasons.end() ? "<unknown status code>" : reason->second);
}

}  // namespace kovalt

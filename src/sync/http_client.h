// The one HTTP client of a build check (libcurl): default headers, a 10 s connect timeout, no overall
// limit unless a request asks for one, bodies handed over in pieces as they arrive.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kovalt {

// Takes one answer: its status first (also for an empty body), then its body piece by piece. Returning
// false from either ends the transfer.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  virtual bool on_status(long status) = 0;
  // The length of the body that an accepted answer announces, when it announces one; told after the status.
  virtual void on_announced_length(std::uint64_t) {}
  virtual bool on_body(std::span<const unsigned char> bytes) = 0;
};

struct GetOutcome {
  long status = 0;                   // 0 when no answer came
  bool ended_by_sink = false;        // the sink returned false
  std::optional<std::string> error;  // the transfer failed (before or after the status), unless ended by the sink
};

class HttpClient {
 public:
  // Nothing, with the reason in `error`, when the client cannot be set up.
  static std::unique_ptr<HttpClient> create(std::vector<std::string> default_headers, std::string& error);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  GetOutcome get(const std::string& url, const std::vector<std::string>& extra_headers,
                 std::optional<std::chrono::seconds> time_limit, ResponseSink& sink);

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// "404 Not Found": the status and its standard reason phrase ("<unknown status code>" without one).
std::string status_text(long status);

}  // namespace kovalt

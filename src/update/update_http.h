// The updater's HTTP GET over libcurl: its own User-Agent, redirects followed, the system's proxy
// variables honoured, an optional limit on the whole request, the body in chunks as it arrives.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovalt {

// One chunk of a success body, with the announced length (Content-Length) when the server sent one.
using BodyChunkSink = std::function<void(std::string_view chunk, std::optional<std::uint64_t> total)>;

struct UpdateRequest {
  std::string url;
  std::string accept;
  std::optional<std::chrono::seconds> timeout = std::nullopt;
  std::uint64_t max_body = 0;  // a success body longer than this fails the request
  BodyChunkSink on_chunk = nullptr;  // optional
};

struct UpdateResponse {
  long status = 0;
  std::string status_line;  // the code and reason phrase, such as "404 Not Found"
  std::string body;         // kept only for success statuses (200 to 299)
};

bool is_success(long status);

// The response, or the transfer's error text. A response with a failure status ends at its headers; a
// success body that passes `max_body` ends there as a failed transfer.
std::variant<UpdateResponse, std::string> update_get(const UpdateRequest& request);

}  // namespace kovalt

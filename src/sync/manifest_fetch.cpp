#include "sync/manifest_fetch.h"

#include "host/error_log.h"
#include "sync/sync_messages.h"

#include <chrono>

namespace kovalt {

namespace {

constexpr auto kManifestTimeLimit = std::chrono::seconds(20);
constexpr std::string_view kLogContext = "manifest";
// A manifest of a large build is a few megabytes; a body far beyond that is not taken into memory.
constexpr std::size_t kMaxManifest = 64 << 20;

// Keeps the body of an accepted answer; stops at once at an error status or a body that is too long.
class BodySink : public ResponseSink {
 public:
  bool on_status(long status) override { return status < 400 || status > 599; }
  // Room for the whole body at once, with what the JSON reader needs after it to read it where it is, and
  // room to spare for the hash cache, which is read in the same memory once the manifest's files are taken.
  void on_announced_length(std::uint64_t length) override {
    if (length <= kMaxManifest) body.reserve(length + length / 2 + JsonDocument::kSpareCapacity);
  }
  bool on_body(std::span<const unsigned char> bytes) override {
    too_long = bytes.size() > kMaxManifest - body.size();
    if (!too_long) body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return !too_long;
  }
  std::string body;
  bool too_long = false;
};

ErrorText no_connection(std::string_view logged) {
  log_error(kLogContext, logged);
  return ErrorText{std::string(sync_messages::no_storage_connection)};
}

}  // namespace

std::variant<JsonDocument, ManifestRefused, ErrorText> fetch_manifest(HttpClient& client, const std::string& address,
                                                                      std::uint32_t account) {
  BodySink sink;
  const GetOutcome outcome = client.get(address, {}, kManifestTimeLimit, sink);
  if (outcome.status == 0) return no_connection(outcome.error.value_or("no answer"));
  if (outcome.status == 401 || outcome.status == 403) {
    log_error(kLogContext, std::to_string(outcome.status) + " for " + std::to_string(account));
    return ManifestRefused{};
  }
  if (outcome.status >= 400 && outcome.status <= 599)
    return no_connection("HTTP status " + status_text(outcome.status) + " for url (" + address + ")");
  if (sink.too_long) return no_connection("the manifest is longer than " + std::to_string(kMaxManifest) + " bytes");
  if (outcome.error) return no_connection(*outcome.error);
  std::string why;
  auto document = JsonDocument::parse_text(std::move(sink.body), &why);
  if (!document) return no_connection(why);
  return std::move(*document);
}

}  // namespace kovalt

/*
 * Checks http_status_probe against a scripted local server: which documents give an online record,
 * which give the offline record, and which give no record at all. An online record needs ok to be
 * exactly the JSON true, whatever the status code. An ok that is present but not true, or absent,
 * gives offline. A body that is not one JSON value, nests too deep or is too long gives nothing.
 * Other tests cover an empty URL, a refused connection, a redirect, a non-HTTP scheme and the
 * five-second limit.
 */
#include "status/http_status_probe.h"

#include "status/http_responder.h"
#include "status/status_records.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kovalt {
namespace {

using test::HttpResponder;
using test::HttpResponse;

using test::online_record;

// The record for a document that parses but lacks ok true: err is "offline" and every other field
// is empty.
const ServerStatus kOffline = test::error_record("offline");

TEST(HttpStatusProbe, ReadsTheDocumentWhateverTheStatusCode) {
  // 200000 bytes of brackets nested 100000 levels deep.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // 100 << 10 is 102400 spaces after a valid document, so only the body's length can make the
  // probe reject it.
  const std::string padding(100 << 10, ' ');
  // Negative or fractional counts give 0; 4294967301 is 2^32 + 5, so only its low 32 bits, 5, are
  // kept; a max given as a string gives 0.
  const struct {
    const char* label;
    HttpResponse response;
    std::optional<ServerStatus> expected;
  } cases[] = {
      {"full document", {200, "application/json", R"({"ok":true,"players":12,"max":60,"time":"14:05"})"},
       online_record(12, 60, "14:05")},
      {"other members ignored", {200, "application/json", R"({"time":"9:00","extra":[1],"max":5,"ok":true})"},
       online_record(0, 5, "9:00")},
      {"only ok", {200, "application/json", R"({"ok":true})"}, online_record(0, 0, "")},
      {"negative and fractional counts", {200, "application/json", R"({"ok":true,"players":-3,"max":60.0})"},
       online_record(0, 0, "")},
      {"low 32 bits", {200, "application/json", R"({"ok":true,"players":4294967301,"max":"60"})"},
       online_record(5, 0, "")},
      {"time not a string", {200, "application/json", R"({"ok":true,"time":1405})"}, online_record(0, 0, "")},
      {"ok the number 1", {200, "application/json", R"({"ok":1})"}, kOffline},
      {"ok the string true", {200, "application/json", R"({"ok":"true"})"}, kOffline},
      {"ok false", {200, "application/json", R"({"ok":false,"players":3})"}, kOffline},
      {"no ok", {200, "application/json", R"({"players":3})"}, kOffline},
      {"empty array", {200, "application/json", "[]"}, kOffline},
      {"null", {200, "application/json", "null"}, kOffline},
      {"503 with JSON", {503, "application/json", R"({"ok":false})"}, kOffline},
      {"404 with ok true", {404, "application/json", R"({"ok":true,"players":1})"}, online_record(1, 0, "")},
      {"HTML", {200, "text/html", "<html><body>up</body></html>"}, std::nullopt},
      {"empty body", {200, "application/json", ""}, std::nullopt},
      {"JSON with trailing text", {200, "application/json", R"({"ok":true} x)"}, std::nullopt},
      {"nested 100000 deep", {200, "application/json", R"({"ok":true,"x":)" + deep + "}"}, std::nullopt},
      {"longer than a status document can be", {200, "application/json", R"({"ok":true})" + padding}, std::nullopt},
  };
  // Each case gets a fresh server, so a request count of 1 shows the probe asked exactly once.
  for (const auto& c : cases) {
    HttpResponder server(c.response);
    EXPECT_EQ(http_status_probe(server.url()), c.expected) << c.label;
    EXPECT_EQ(server.requests(), 1) << c.label;
  }
}

TEST(HttpStatusProbe, AnEmptyUrlMakesNoRequest) { EXPECT_EQ(http_status_probe(""), std::nullopt); }

TEST(HttpStatusProbe, AFailedRequestGivesNoRecord) {
  std::string closed_url;
  {
    // The server is destroyed at the end of the block, so its port is closed when the probe
    // connects.
    HttpResponder gone(HttpResponse{});
    closed_url = gone.url();
  }
  EXPECT_EQ(http_status_probe(closed_url), std::nullopt);
}

TEST(HttpStatusProbe, FollowsRedirectsToTheDocument) {
  HttpResponder document(HttpResponse{200, "application/json", R"({"ok":true,"players":4})"});
  // moved answers 301 with a Location header that points at document; the probe follows it and
  // returns the document's record.
  HttpResponder moved(HttpResponse{301, "text/html", "<a>moved</a>", "Location: " + document.url() + "\r\n"});
  EXPECT_EQ(http_status_probe(moved.url()), online_record(4, 0, ""));
  EXPECT_EQ(document.requests(), 1);
}

TEST(HttpStatusProbe, OnlyHttpUrlsAreFetched) {
  test::TempDir dir;
  test::write_file(dir / "status", R"({"ok":true})");
  // The file holds a valid online document, so nullopt shows the file URL was not read.
  EXPECT_EQ(http_status_probe("file://" + (dir / "status").string()), std::nullopt);
}

TEST(HttpStatusProbe, AServerThatNeverAnswersIsGivenUpAfterFiveSeconds) {
  // The server accepts and never answers; the 4900 ms bound leaves 100 ms of slack below the
  // five-second limit.
  HttpResponder server(std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http_status_probe(server.url()), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
  EXPECT_EQ(server.requests(), 1);
}

}  // namespace
}  // namespace kovalt

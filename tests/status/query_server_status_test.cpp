/*
 * Checks how query_server_status combines the UDP query with the HTTP probe, and how a record
 * turns into JSON. merge_status prefers a UDP record, then any probe record, then an error record
 * built from the UDP failure text. The end-to-end tests run a scripted A2S server and HTTP server
 * on loopback. They show the probe runs even when UDP answers, and that a silent probe's wait
 * delays the whole query.
 */
#include "status/query_server_status.h"

#include "platform/os_error.h"
#include "status/a2s_responder.h"
#include "status/http_responder.h"
#include "status/status_records.h"
#include "support/system_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace errors = test::system_errors;

using test::A2sResponder;
using test::HttpResponder;
using test::HttpResponse;
using test::InfoReply;

using test::error_record;

// A UDP record differs from every probe record by its name, map and ping, so each merge case shows
// which source won.
ServerStatus udp_record() {
  ServerStatus status = test::online_record(3, 60, "14:05");
  status.name = "N";
  status.map = "M";
  status.ping = 12;
  return status;
}

const ServerStatus kUdpRecord = udp_record();
const ServerStatus kProbeOnline = test::online_record(9, 50, "8:15");
const ServerStatus kProbeOffline = error_record("offline");

TEST(MergeStatus, TheServersAnswerWinsThenTheProbeThenTheFailure) {
  const struct {
    const char* label;
    UdpResult udp;
    std::optional<ServerStatus> probe;
    ServerStatus expected;
  } cases[] = {
      {"UDP record over an online probe", kUdpRecord, kProbeOnline, kUdpRecord},
      {"UDP record over an offline probe", kUdpRecord, kProbeOffline, kUdpRecord},
      {"UDP record without probe", kUdpRecord, std::nullopt, kUdpRecord},
      {"failure, online probe", std::string("no answer"), kProbeOnline, kProbeOnline},
      {"failure, offline probe", std::string("no answer"), kProbeOffline, kProbeOffline},
      {"failure, no probe", std::string("bad reply"), std::nullopt, error_record("bad reply")},
  };
  // UdpResult is built from a ServerStatus on success or from a string holding the failure text,
  // as the cases show.
  for (const auto& c : cases) EXPECT_EQ(merge_status(c.udp, c.probe), c.expected) << c.label;
}

TEST(ServerStatusJson, IsCompactWithTheKeysInTheRecordsOrder) {
  // dump() without an indent leaves no spaces, and the keys come out in the record's field order.
  EXPECT_EQ(to_json(kUdpRecord).dump(),
            R"({"ok":true,"name":"N","map":"M","players":3,"max":60,"ping":12,"time":"14:05","err":""})");
  EXPECT_EQ(to_json(ServerStatus{}).dump(),
            R"({"ok":false,"name":"","map":"","players":0,"max":0,"ping":0,"time":"","err":""})");
}

// A loopback UDP port where nothing listens: the query fails at once with the refusal.
std::uint16_t closed_udp_port() {
  A2sResponder gone({});
  return gone.port();
}

TEST(QueryServerStatus, WhenTheServerIsDownTheProbeDecides) {
  const std::uint16_t down = closed_udp_port();
  {
    HttpResponder status(HttpResponse{200, "application/json", R"({"ok":true,"players":12,"max":60,"time":"14:05"})"});
    EXPECT_EQ(query_server_status("127.0.0.1", down, status.url()),
              test::online_record(12, 60, "14:05"));
  }
  {
    HttpResponder status(HttpResponse{503, "application/json", R"({"ok":false})"});
    EXPECT_EQ(query_server_status("127.0.0.1", down, status.url()), kProbeOffline);
  }
  // With no probe URL the UDP failure decides. Its text depends on the system, so it is matched
  // against the known refusal texts and then cleared, so the rest can be compared.
  ServerStatus without_probe = query_server_status("127.0.0.1", down, "");
  EXPECT_THAT(without_probe.err, testing::AnyOfArray(errors::os_error_texts(errors::kClosedPort)));
  without_probe.err.clear();
  EXPECT_EQ(without_probe, error_record("")) << "all else empty";
}

TEST(QueryServerStatus, TheServersAnswerWinsOverTheProbe) {
  // One scripted answer, the default InfoReply, is sent to the first request with no challenge
  // step; its name and 17 players show up in the result.
  A2sResponder server({InfoReply{}.bytes()});
  HttpResponder status(HttpResponse{200, "application/json", R"({"ok":true,"players":1})"});
  const ServerStatus result = query_server_status("127.0.0.1", server.port(), status.url());
  EXPECT_EQ(result.name, "KOVALT ORSKA");
  EXPECT_EQ(result.players, 17u);
  EXPECT_EQ(status.requests(), 1);  // the probe ran all the same
}

TEST(QueryServerStatus, TheReplyWaitsForASilentProbe) {
  A2sResponder server({InfoReply{}.bytes()});
  HttpResponder status(std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  const ServerStatus result = query_server_status("127.0.0.1", server.port(), status.url());
  // The UDP reply comes at once, yet the query returns only after the silent probe's five-second
  // limit, and the UDP record is still the result.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.map, "chernarusplus");
}

}  // namespace
}  // namespace kovalt

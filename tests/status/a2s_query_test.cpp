/*
 * Tests query_a2s_info against a loopback A2sResponder, which is given replies in order (each
 * optionally delayed, or std::nullopt for silence) and records every request datagram it receives.
 * The helpers below unwrap the UdpResult variant, which holds either a ServerStatus record or an
 * error string. The tests cover the challenge handshake, ping timing, rejected and short replies,
 * the walk to the keywords that carry the time, UTF-8 repair, the receive size limit, and the
 * exact system and resolver texts.
 */
#include "status/a2s_query.h"

#include "platform/os_error.h"
#include "status/a2s_responder.h"
#include "support/system_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace errors = test::system_errors;

using test::A2sResponder;
using test::Bytes;
using test::InfoReply;

// Four 0xFF bytes, 'T', the 19-character text and its NUL make 25 bytes; the explicit length keeps
// the NUL, which a string_view built from the literal alone would drop.
const Bytes kRequest = test::bytes_of(std::string_view("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25));

UdpResult query(const A2sResponder& server) { return query_a2s_info("127.0.0.1", server.port()); }

std::string error_of(const UdpResult& result) {
  const auto* error = std::get_if<std::string>(&result);
  // A marker text stands in for a record, so an unexpected success fails the string comparison.
  return error ? *error : "(a record)";
}

ServerStatus record_of(const UdpResult& result) {
  const auto* record = std::get_if<ServerStatus>(&result);
  // Records the error text as a test failure but still returns an empty record, so the caller's
  // checks can run.
  EXPECT_NE(record, nullptr) << std::get<std::string>(result);
  return record ? *record : ServerStatus{};
}

TEST(A2sQuery, AnInformationReplyGivesTheServersRecord) {
  InfoReply reply;
  reply.flags = 0xB1;  // game port, Steam id, keywords, game id
  A2sResponder server({reply.bytes()});
  const ServerStatus status = record_of(query(server));
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.name, "KOVALT ORSKA");
  EXPECT_EQ(status.map, "chernarusplus");
  EXPECT_EQ(status.players, 17u);
  EXPECT_EQ(status.max, 60u);
  EXPECT_EQ(status.time, "14:05");
  EXPECT_EQ(status.err, "");
  EXPECT_LT(status.ping, 1500u);
  EXPECT_EQ(server.requests(), std::vector<Bytes>{kRequest});
}

TEST(A2sQuery, AChallengeIsSentBackWithTheNextRequest) {
  A2sResponder server({test::challenge_reply(0x0A0B0C0D), InfoReply{}.bytes()});
  EXPECT_TRUE(record_of(query(server)).ok);
  Bytes with_challenge = kRequest;
  // The challenge goes back in little-endian order: 0x0A0B0C0D is appended as 0D 0C 0B 0A.
  with_challenge.insert(with_challenge.end(), {0x0D, 0x0C, 0x0B, 0x0A});
  EXPECT_EQ(server.requests(), (std::vector<Bytes>{kRequest, with_challenge}));
}

TEST(A2sQuery, ThePingIsThatOfTheFinalAttempt) {
  using std::chrono::milliseconds;
  A2sResponder slow_answer({{InfoReply{}.bytes(), milliseconds(300)}});
  EXPECT_GE(record_of(query(slow_answer)).ping, 300u);
  A2sResponder slow_challenge({{test::challenge_reply(7), milliseconds(1000)}, InfoReply{}.bytes()});
  // The 1000 ms delay falls on the challenge round, so a ping under 1000 shows only the final
  // round trip is timed.
  EXPECT_LT(record_of(query(slow_challenge)).ping, 1000u);
}

TEST(A2sQuery, EachNewChallengeReplacesThePreviousOne) {
  A2sResponder server({test::challenge_reply(1), test::challenge_reply(2), InfoReply{}.bytes()});
  EXPECT_TRUE(record_of(query(server)).ok);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // 25 request bytes plus a 4-byte challenge make 29; byte 25, the low byte, is 2 from the second
  // challenge, not 1.
  EXPECT_EQ(requests[2].size(), 29u);
  EXPECT_EQ(requests[2][25], 2);
}

TEST(A2sQuery, ThreeChallengesInARowAreNoAnswer) {
  A2sResponder server({test::challenge_reply(1), test::challenge_reply(2), test::challenge_reply(3), InfoReply{}.bytes()});
  // The query gives up after three challenges, so the fourth reply is never asked for.
  EXPECT_EQ(error_of(query(server)), "no answer");
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(A2sQuery, SilenceEndsTheQueryWithTheTimeoutAfterOneRequest) {
  A2sResponder server({std::nullopt, InfoReply{}.bytes()});
  // Silence yields the OS timeout text with no second request.
  EXPECT_EQ(error_of(query(server)), platform::os_error_text(errors::kTimedOut));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(A2sQuery, RepliesThatAreNoChallengeOrInformationAreBad) {
  Bytes split_packet = InfoReply{}.bytes();
  // 0xFE in the fourth header byte makes a split-packet header, which the query rejects.
  split_packet[3] = 0xFE;
  Bytes wrong_header = InfoReply{}.bytes();
  wrong_header[0] = 0x00;
  const std::pair<const char*, Bytes> cases[] = {
      {"five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 'I'}},
      {"empty datagram", {}},
      {"wrong header", wrong_header},
      {"split-packet header", split_packet},
      {"challenge shorter than 9 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 'A', 1, 2, 3}},
      {"other reply type", {0xFF, 0xFF, 0xFF, 0xFF, 'D', 0, 0, 0, 0}},
  };
  for (const auto& [label, reply] : cases) {
    A2sResponder server({reply});
    EXPECT_EQ(error_of(query(server)), "bad reply") << label;
    EXPECT_EQ(server.requests().size(), 1u) << label;
  }
}

TEST(A2sQuery, AReplyEndingBeforeTheFixedBlockIsShort) {
  Bytes reply = InfoReply{}.bytes();
  // Cut one byte off the 9-byte block that follows the four strings.
  const std::size_t block_end = reply.size() - InfoReply{}.version.size() - 1;
  reply.resize(block_end - 1);
  A2sResponder short_server({reply});
  EXPECT_EQ(error_of(query(short_server)), "short reply");

  // Ending right after the block is a complete reply without version or extra data.
  reply = InfoReply{}.bytes();
  reply.resize(block_end);
  A2sResponder exact_server({reply});
  const ServerStatus status = record_of(query(exact_server));
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.players, 17u);
  EXPECT_EQ(status.max, 60u);
  EXPECT_EQ(status.time, "");
}

TEST(A2sQuery, ExtraDataFieldsAreSkippedToReachTheKeywords) {
  // A time is reported only when the 0x20 keywords bit is set and an entry is digits and colons,
  // like '1:2:3'; in the 0x60 row the second entry, 23:59, is reported, and '12:3a' gives none.
  const struct {
    std::optional<std::uint8_t> flags;
    const char* keywords;
    const char* time;
  } cases[] = {
      {std::nullopt, "14:05", ""},
      {0x00, "14:05", ""},
      {0x20, "14:05", "14:05"},
      {0xA0, "a,9:05", "9:05"},
      {0x30, "no3rd,23:59", "23:59"},
      {0x60, "04:00,23:59", "23:59"},
      {0xF0, ",1:2:3,", "1:2:3"},
      {0xF1, "battleye,12:3a", ""},
      {0x80, "14:05", ""},  // keywords not announced
  };
  for (const auto& c : cases) {
    InfoReply reply;
    reply.flags = c.flags;
    reply.keywords = c.keywords;
    A2sResponder server({reply.bytes()});
    const ServerStatus status = record_of(query(server));
    EXPECT_EQ(status.time, c.time) << "flags " << (c.flags ? int(*c.flags) : -1);
    EXPECT_EQ(status.map, "chernarusplus");
  }
}

TEST(A2sQuery, KeywordsAnnouncedButPastTheEndGiveNoTime) {
  InfoReply reply;
  reply.flags = 0xA0;
  Bytes bytes = reply.bytes();
  bytes.resize(bytes.size() - reply.keywords.size() - 1);  // the datagram ends after the game port
  A2sResponder server({bytes});
  const ServerStatus status = record_of(query(server));
  // Keywords that are announced but missing still give a valid record, not a short reply.
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.time, "");
}

TEST(A2sQuery, InvalidUtf8InTheNameBecomesReplacementCharacters) {
  InfoReply reply;
  // 0xFF, 0xFE and the trailing 0xC0 cannot stand in valid UTF-8; each becomes U+FFFD (EF BF BD),
  // while the valid leading pair stays.
  reply.name = "\xD0\x9A\xFF\xFE-\xC0";
  A2sResponder server({reply.bytes()});
  EXPECT_EQ(record_of(query(server)).name, "\xD0\x9A\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD");
}

TEST(A2sQuery, ADatagramLongerThan1400BytesFailsTheReceive) {
  InfoReply reply;
  // This name alone pushes the datagram past 1400 bytes, and the receive fails with the system's
  // text instead of a cut-short parse.
  reply.name = std::string(1400, 'x');
  A2sResponder server({reply.bytes()});
  EXPECT_EQ(error_of(query(server)), platform::os_error_text(errors::kMessageTooLong));
}

TEST(A2sQuery, APortWithoutServerGivesTheSystemsText) {
  std::uint16_t closed_port;
  {
    // The responder is destroyed when this block ends, leaving a port nobody listens on; the texts
    // differ between systems, so any of a list is accepted.
    A2sResponder gone({});
    closed_port = gone.port();
  }
  EXPECT_THAT(error_of(query_a2s_info("127.0.0.1", closed_port)),
              testing::AnyOfArray(errors::os_error_texts(errors::kClosedPort)));
  EXPECT_THAT(error_of(query_a2s_info("127.0.0.1", 0)),
              testing::AnyOfArray(errors::os_error_texts(errors::kPortZero)));
}

TEST(A2sQuery, AHostThatDoesNotResolveGivesTheResolversText) {
#ifdef _WIN32
  // Windows resolves the empty name to this machine's own addresses. A name of U+FFFD alone fails in the
  // resolver's conversion for the name service (IDN), before any lookup.
  EXPECT_EQ(error_of(query_a2s_info("\xEF\xBF\xBD", 27016)), platform::os_error_text(11003));  // WSANO_RECOVERY
#else
  // The empty name (the all-empty configuration's) fails inside the resolver, without a lookup.
  EXPECT_EQ(error_of(query_a2s_info("", 27016)), "Name or service not known (os error -2)");
#endif
}

TEST(A2sQuery, AnIpv6OnlyHostCannotBeReachedFromTheIpv4Socket) {
  A2sResponder server({InfoReply{}.bytes()});
  // The IPv4-only socket cannot connect to an IPv6 address, so nothing reaches the responder.
  const std::string failure = error_of(query_a2s_info("::1", server.port()));
#ifdef _WIN32
  // The code differs between Windows and wine: the text is the system's own for connecting so.
  auto socket = platform::UdpSocket::open_ipv4();
  ASSERT_TRUE(socket.ok()) << socket.error();
  const auto connected = socket->connect(platform::resolve_host("::1", server.port()).value().front());
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(failure, connected.error());
#else
  EXPECT_EQ(failure, platform::os_error_text(EAFNOSUPPORT));
#endif
  EXPECT_TRUE(server.requests().empty());
}

std::vector<platform::SocketAddress> resolved(const std::string& host, std::uint16_t port) {
  auto addresses = platform::resolve_host(host, port);
  EXPECT_TRUE(addresses.ok()) << addresses.error();
  // On failure the error is recorded and an empty list is returned.
  return addresses.value_or({});
}

TEST(A2sConnect, IPv6AddressesArePassedOverForTheFirstIpv4One) {
  A2sResponder server({InfoReply{}.bytes()});
  auto addresses = resolved("::1", server.port());
  const auto ipv4 = resolved("127.0.0.1", server.port());
  // The IPv6 address comes first, so connect_first has to pass over it to reach 127.0.0.1.
  addresses.insert(addresses.end(), ipv4.begin(), ipv4.end());
  auto socket = platform::UdpSocket::open_ipv4();
  ASSERT_TRUE(socket.ok()) << socket.error();
  const auto connected = connect_first(*socket, addresses);
  ASSERT_TRUE(connected.ok()) << connected.error();
  const auto sent = socket->send(Bytes{1, 2, 3});
  EXPECT_TRUE(sent.ok()) << sent.error();
  ASSERT_TRUE(socket->set_receive_timeout(std::chrono::milliseconds(1500)).ok());
  Bytes answer(1400);
  const auto received = socket->receive(answer);
  EXPECT_TRUE(received.ok()) << received.error();
  // The responder saw the three bytes, so the socket was connected to the IPv4 address.
  EXPECT_EQ(server.requests(), std::vector<Bytes>{(Bytes{1, 2, 3})});
}

TEST(A2sConnect, NoAddressAtAll) {
  auto socket = platform::UdpSocket::open_ipv4();
  ASSERT_TRUE(socket.ok()) << socket.error();
  const auto connected = connect_first(*socket, {});
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "could not resolve to any addresses");
}

}  // namespace
}  // namespace kovalt

// The test server's information reply checked by an independent A2S client, so that what the query is
// tested against is real A2S.
#include "status/a2s_responder.h"

#include "support/linux_programs.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(QstatCheck, ReadsTheResponderReplyAsARealServer) {
  test::InfoReply reply;
  reply.flags = 0xB1;
  test::A2sResponder server({test::challenge_reply(0x11223344), reply.bytes()});
  // -raw prints: type, address, name, map, max players, players, ping, retries
  const std::string output = test::run_linux_program({"quakestat", "-nocfg", "-a2s",
                                                       "127.0.0.1:" + std::to_string(server.port()), "-raw", "|",
                                                       "-retry", "1"})
                                 .output;
  EXPECT_NE(output.find("|KOVALT ORSKA|chernarusplus|60|17|"), std::string::npos) << output;
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u) << output;
  EXPECT_EQ(requests[0], test::bytes_of(std::string_view("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25)));
  EXPECT_EQ(requests[1].size(), 29u);
}

}  // namespace
}  // namespace kovalt

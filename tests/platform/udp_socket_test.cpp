// The UDP socket of the status query against a loopback peer.
#include "platform/udp_socket.h"

#include "platform/os_error.h"
#include "support/system_errors.h"

#include <asio/ip/udp.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

namespace kovalt {
namespace {

namespace errors = test::system_errors;

using asio::ip::udp;

// A peer on a loopback port and the launcher's socket connected to it.
class UdpSocketTest : public ::testing::Test {
 protected:
  // Opens an IPv4 socket and connects it to the peer's port, found through resolve_host. The 300
  // ms receive timeout bounds how long a receive with no answer waits.
  void SetUp() override {
    auto opened = platform::UdpSocket::open_ipv4();
    ASSERT_TRUE(opened.ok()) << opened.error();
    socket_ = std::move(*opened);
    // The peer was bound to port 0, so the system chose a free port; local_endpoint tells which.
    const auto addresses = platform::resolve_host("127.0.0.1", peer_.local_endpoint().port());
    ASSERT_TRUE(addresses.ok()) << addresses.error();
    ASSERT_EQ(addresses->size(), 1u);
    ASSERT_TRUE(socket_.connect(addresses->front()).ok());
    ASSERT_TRUE(socket_.set_receive_timeout(std::chrono::milliseconds(300)).ok());
  }

  // The peer takes the launcher's datagram and answers with `size` bytes.
  void answer(std::size_t size) {
    const std::uint8_t hello[] = {1, 2, 3};
    ASSERT_TRUE(socket_.send(hello).ok());
    std::array<std::uint8_t, 16> got{};
    udp::endpoint sender;
    // The peer must get exactly the three bytes sent; sender is the launcher's address, which the
    // answer goes back to.
    ASSERT_EQ(peer_.receive_from(asio::buffer(got), sender), 3u);
    peer_.send_to(asio::buffer(std::vector<std::uint8_t>(size, 0x5A)), sender);
  }

  asio::io_context io_;
  // The peer is bound at construction, before SetUp runs, so its port already exists when SetUp
  // resolves it.
  udp::socket peer_{io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)};
  platform::UdpSocket socket_;
};

TEST_F(UdpSocketTest, ADatagramThatFitsArrivesWhole) {
  answer(1400);
  std::array<std::uint8_t, 1400> buffer{};
  const auto received = socket_.receive(buffer);
  ASSERT_TRUE(received.ok()) << received.error();
  EXPECT_EQ(*received, 1400u);
  // The buffer starts zeroed, so 0x5A in its last byte shows that all 1400 bytes were filled.
  EXPECT_EQ(buffer.back(), 0x5A);
}

TEST_F(UdpSocketTest, ADatagramLongerThanTheBufferIsAnErrorNotCut) {
  // One byte more than the 1400-byte buffer holds: the expected result is the system's
  // message-too-long text, not a shortened count.
  answer(1401);
  std::array<std::uint8_t, 1400> buffer{};
  const auto received = socket_.receive(buffer);
  ASSERT_FALSE(received.ok());
  EXPECT_EQ(received.error(), platform::os_error_text(errors::kMessageTooLong));
}

// Nothing is sent, so the receive runs out the 300 ms timeout.
TEST_F(UdpSocketTest, NoAnswerEndsWithTheTimeout) {
  std::array<std::uint8_t, 1400> buffer{};
  const auto received = socket_.receive(buffer);
  ASSERT_FALSE(received.ok());
  EXPECT_EQ(received.error(), platform::os_error_text(errors::kTimedOut));
}

}  // namespace
}  // namespace kovalt

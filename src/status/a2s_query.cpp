#include "status/a2s_query.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace kovalt {

namespace {

constexpr std::uint8_t kChallengeType = 0x41;    // 'A'
constexpr std::uint8_t kInformationType = 0x49;  // 'I'
constexpr std::size_t kMaxDatagram = 1400;       // a reply split over several datagrams is not supported
constexpr int kMaxSends = 3;
constexpr auto kReceiveTimeout = std::chrono::milliseconds(1500);

// FF FF FF FF 'T' "Source Engine Query" NUL
std::vector<std::uint8_t> info_request() {
  constexpr std::string_view payload("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25);
  return {payload.begin(), payload.end()};
}

std::uint32_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  const auto elapsed = std::chrono::steady_clock::now() - since;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

UdpResult exchange(platform::UdpSocket& socket) {
  auto request = info_request();
  const std::size_t plain_request_size = request.size();
  std::array<std::uint8_t, kMaxDatagram> buffer{};
  for (int sends = 1;; ++sends) {
    const auto sent_at = std::chrono::steady_clock::now();
    if (auto sent = socket.send(request); !sent) return sent.error();
    const auto received = socket.receive(buffer);
    if (!received) return received.error();
    const std::size_t length = *received;
    const std::uint32_t ping = elapsed_ms(sent_at);
    const std::span<const std::uint8_t> reply(buffer.data(), length);
    if (length < 6 || !std::all_of(reply.begin(), reply.begin() + 4, [](std::uint8_t b) { return b == 0xFF; }))
      return std::string("bad reply");
    if (reply[4] == kChallengeType && length >= 9) {
      if (sends == kMaxSends) return std::string("no answer");
      // The next request repeats the challenge exactly as received.
      request.resize(plain_request_size);
      request.insert(request.end(), reply.begin() + 5, reply.begin() + 9);
      continue;
    }
    if (reply[4] != kInformationType) return std::string("bad reply");
    return parse_info_reply(reply, ping);
  }
}

}  // namespace

platform::Result<void> connect_first(platform::UdpSocket& socket,
                                     const std::vector<platform::SocketAddress>& addresses) {
  platform::Result<void> connected = platform::Failure{"could not resolve to any addresses"};
  // IPv6 addresses fail to connect on the IPv4 socket and are passed over like any other failure.
  for (const auto& address : addresses)
    if ((connected = socket.connect(address))) break;
  return connected;
}

UdpResult query_a2s_info(const std::string& host, std::uint16_t port) {
  auto socket = platform::UdpSocket::open_ipv4();
  if (!socket) return socket.error();
  // A refusal is ignored: the query then only waits longer.
  static_cast<void>(socket->set_receive_timeout(kReceiveTimeout));
  const auto addresses = platform::resolve_host(host, port);
  if (!addresses) return addresses.error();
  if (auto connected = connect_first(*socket, *addresses); !connected) return connected.error();
  return exchange(*socket);
}

}  // namespace kovalt

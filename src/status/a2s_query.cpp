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
  std::string error;
  for (int sends = 1;; ++sends) {
    const auto sent_at = std::chrono::steady_clock::now();
    if (!socket.send(request, error)) return error;
    std::size_t length = 0;
    if (!socket.receive(buffer, length, error)) return error;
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

bool connect_first(platform::UdpSocket& socket, const std::vector<platform::SocketAddress>& addresses,
                   std::string& error) {
  if (addresses.empty()) {
    error = "could not resolve to any addresses";
    return false;
  }
  // IPv6 addresses fail to connect on the IPv4 socket and are passed over like any other failure.
  return std::any_of(addresses.begin(), addresses.end(),
                     [&](const platform::SocketAddress& address) { return socket.connect(address, error); });
}

UdpResult query_a2s_info(const std::string& host, std::uint16_t port) {
  platform::UdpSocket socket;
  std::string error;
  if (!platform::UdpSocket::open_ipv4(socket, error)) return error;
  socket.set_receive_timeout(kReceiveTimeout);  // a refusal is ignored: the query then only waits longer
  std::vector<platform::SocketAddress> addresses;
  if (!platform::resolve_host(host, port, addresses, error)) return error;
  if (!connect_first(socket, addresses, error)) return error;
  return exchange(socket);
}

}  // namespace kovalt

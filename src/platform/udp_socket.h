// A connected UDP socket for one request/answer exchange, and the host-name resolution that finds its peer.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovalt::platform {

// One resolved address of a host (IPv4 or IPv6) with its port, as the system's resolver gives it.
class SocketAddress {
 public:
  SocketAddress(const void* address, std::size_t length);
  const void* data() const { return storage_.data(); }
  std::size_t size() const { return size_; }

 private:
  std::array<std::byte, 128> storage_{};
  std::size_t size_ = 0;
};

// The addresses of a host with the port, in the resolver's order: an address literal is taken as written,
// any other name goes through the system's resolver. False with the error text when resolution fails.
bool resolve_host(const std::string& host, std::uint16_t port, std::vector<SocketAddress>& addresses,
                  std::string& error);

class UdpSocket {
 public:
  // An IPv4 socket bound to any local address on a port that the system chooses; false with the error text.
  static bool open_ipv4(UdpSocket& socket, std::string& error);

  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // Bounds every later receive; false when the system refuses the setting.
  bool set_receive_timeout(std::chrono::milliseconds timeout);
  bool connect(const SocketAddress& peer, std::string& error);
  bool send(std::span<const std::uint8_t> datagram, std::string& error);
  // Receives one datagram into the buffer and sets its length. A datagram that does not fit the buffer is
  // an error ("message too long"), never silently cut.
  bool receive(std::span<std::uint8_t> buffer, std::size_t& length, std::string& error);

 private:
  int fd_ = -1;
};

}  // namespace kovalt::platform

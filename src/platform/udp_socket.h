// A connected UDP socket for one request/answer exchange, and the host-name resolution that finds its peer.
#pragma once

#include "platform/native_handle.h"
#include "platform/result.h"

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
// any other name goes through the system's resolver.
Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port);

class UdpSocket {
 public:
  // An IPv4 socket bound to any local address on a port that the system chooses.
  static Result<UdpSocket> open_ipv4();

  UdpSocket() = default;
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  // Bounds every later receive.
  Result<void> set_receive_timeout(std::chrono::milliseconds timeout);
  Result<void> connect(const SocketAddress& peer);
  Result<void> send(std::span<const std::uint8_t> datagram);
  // Receives one datagram into the buffer and gives its length. A datagram that does not fit the buffer is
  // an error ("message too long"), never silently cut.
  Result<std::size_t> receive(std::span<std::uint8_t> buffer);

 private:
  NativeHandle handle_ = kNoHandle;
};

}  // namespace kovalt::platform

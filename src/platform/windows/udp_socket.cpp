#include "platform/udp_socket.h"

#include "platform/os_error.h"
#include "platform/windows/wide_text.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace kovalt::platform {

namespace {

Failure last_socket_error() { return Failure{os_error_text(WSAGetLastError())}; }

// Winsock serves a process only after it asked to use it; once is enough, and it stays for the process.
std::optional<Failure> start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return Failure{os_error_text(started)};
  return std::nullopt;
}

SOCKET socket_of(NativeHandle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

SocketAddress::SocketAddress(const void* address, std::size_t length) : size_(std::min(length, storage_.size())) {
  std::memcpy(storage_.data(), address, size_);
}

Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port) {
  if (auto failure = start_winsock()) return *failure;
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  ADDRINFOW* found = nullptr;
  // The resolver takes address literals as written and asks the name service for anything else.
  const int code = GetAddrInfoW(windows::to_wide(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
  if (code != 0) return Failure{os_error_text(code)};
  std::vector<SocketAddress> addresses;
  for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) addresses.emplace_back(entry->ai_addr, entry->ai_addrlen);
  FreeAddrInfoW(found);
  return addresses;
}

Result<UdpSocket> UdpSocket::open_ipv4() {
  if (auto failure = start_winsock()) return *failure;
  // Overlapped, because only such a socket keeps to its receive timeout everywhere; it is still used
  // with blocking calls.
  const SOCKET made = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (made == INVALID_SOCKET) return last_socket_error();
  UdpSocket opened;
  opened.handle_ = static_cast<NativeHandle>(made);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = 0;
  if (::bind(made, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return last_socket_error();
  return opened;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) closesocket(socket_of(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (handle_ != kNoHandle) closesocket(socket_of(handle_));
}

Result<void> UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  const DWORD limit = static_cast<DWORD>(timeout.count());
  if (setsockopt(socket_of(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit) == 0)
    return {};
  return last_socket_error();
}

Result<void> UdpSocket::connect(const SocketAddress& peer) {
  if (::connect(socket_of(handle_), static_cast<const sockaddr*>(peer.data()), static_cast<int>(peer.size())) == 0)
    return {};
  return last_socket_error();
}

Result<void> UdpSocket::send(std::span<const std::uint8_t> datagram) {
  if (::send(socket_of(handle_), reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0) !=
      SOCKET_ERROR)
    return {};
  return last_socket_error();
}

Result<std::size_t> UdpSocket::receive(std::span<std::uint8_t> buffer) {
  // A datagram longer than the buffer fails with WSAEMSGSIZE, so an oversized one is never taken cut.
  const int received = ::recv(socket_of(handle_), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
  if (received == SOCKET_ERROR) return last_socket_error();
  return static_cast<std::size_t>(received);
}

}  // namespace kovalt::platform

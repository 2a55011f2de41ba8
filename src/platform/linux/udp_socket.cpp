#include "platform/udp_socket.h"

#include "platform/os_error.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kovalt::platform {

namespace {

// The resolver's own failures carry their own codes and messages; a system failure carries errno.
std::string resolver_error_text(int code) {
  if (code == EAI_SYSTEM) return os_error_text(errno);
  return std::string(gai_strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

SocketAddress::SocketAddress(const void* address, std::size_t length) : size_(std::min(length, storage_.size())) {
  std::memcpy(storage_.data(), address, size_);
}

bool resolve_host(const std::string& host, std::uint16_t port, std::vector<SocketAddress>& addresses,
                  std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo takes address literals as written and asks the resolver for anything else.
  const int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (code != 0) {
    error = resolver_error_text(code);
    return false;
  }
  addresses.clear();
  for (const addrinfo* entry = found; entry; entry = entry->ai_next)
    addresses.emplace_back(entry->ai_addr, entry->ai_addrlen);
  freeaddrinfo(found);
  return true;
}

bool UdpSocket::open_ipv4(UdpSocket& socket, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = os_error_text(errno);
    return false;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    error = os_error_text(errno);
    ::close(fd);
    return false;
  }
  UdpSocket opened;
  opened.fd_ = fd;
  socket = std::move(opened);
  return true;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

bool UdpSocket::connect(const SocketAddress& peer, std::string& error) {
  if (::connect(fd_, static_cast<const sockaddr*>(peer.data()), static_cast<socklen_t>(peer.size())) == 0) return true;
  error = os_error_text(errno);
  return false;
}

bool UdpSocket::send(std::span<const std::uint8_t> datagram, std::string& error) {
  if (::send(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL) >= 0) return true;
  error = os_error_text(errno);
  return false;
}

bool UdpSocket::receive(std::span<std::uint8_t> buffer, std::size_t& length, std::string& error) {
  ssize_t received;
  do {
    // MSG_TRUNC makes the call report the datagram's real length, so an oversized one is seen.
    received = ::recv(fd_, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    error = os_error_text(errno);
    return false;
  }
  if (static_cast<std::size_t>(received) > buffer.size()) {
    error = os_error_text(EMSGSIZE);
    return false;
  }
  length = static_cast<std::size_t>(received);
  return true;
}

}  // namespace kovalt::platform

/*
 * Resolves host names into copied socket addresses and wraps a Linux datagram socket descriptor in
 * a UdpSocket that hands its descriptor over on move and closes it on destruction. open_ipv4 binds
 * to any local IPv4 address on a port the kernel picks; a caller can then set a receive timeout,
 * connect to one resolved peer, and send and receive whole datagrams, each failure turned into OS
 * error text.
 */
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
  // With EAI_SYSTEM the real cause is in errno.
  if (code == EAI_SYSTEM) return os_error_text(errno);
  return std::string(gai_strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

// An address longer than the storage is cut to fit, so size_ never exceeds the storage.
SocketAddress::SocketAddress(const void* address, std::size_t length) : size_(std::min(length, storage_.size())) {
  std::memcpy(storage_.data(), address, size_);
}

Result<std::vector<SocketAddress>> resolve_host(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo takes address literals as written and asks the resolver for anything else.
  const int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (code != 0) return Failure{resolver_error_text(code)};
  std::vector<SocketAddress> addresses;
  // Every result getaddrinfo gives is kept, IPv4 and IPv6 alike, in its order, and copied before
  // freeaddrinfo releases the list.
  for (const addrinfo* entry = found; entry; entry = entry->ai_next)
    addresses.emplace_back(entry->ai_addr, entry->ai_addrlen);
  freeaddrinfo(found);
  return addresses;
}

namespace {

int descriptor(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace

Result<UdpSocket> UdpSocket::open_ipv4() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{os_error_text(errno)};
  UdpSocket opened;
  // The socket is owned from here on, so a failed bind below closes it when opened is destroyed.
  opened.handle_ = fd;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the kernel pick a free local port.
  any.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return Failure{os_error_text(errno)};
  return opened;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed before the other's is taken.
    if (handle_ != kNoHandle) ::close(descriptor(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (handle_ != kNoHandle) ::close(descriptor(handle_));
}

Result<void> UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  // E.g. 2500 ms gives 2 s and 500000 µs.
  limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  if (::setsockopt(descriptor(handle_), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0) return {};
  return Failure{os_error_text(errno)};
}

Result<void> UdpSocket::connect(const SocketAddress& peer) {
  if (::connect(descriptor(handle_), static_cast<const sockaddr*>(peer.data()), static_cast<socklen_t>(peer.size())) == 0)
    return {};
  return Failure{os_error_text(errno)};
}

Result<void> UdpSocket::send(std::span<const std::uint8_t> datagram) {
  // MSG_NOSIGNAL keeps a send error from raising SIGPIPE.
  if (::send(descriptor(handle_), datagram.data(), datagram.size(), MSG_NOSIGNAL) >= 0) return {};
  return Failure{os_error_text(errno)};
}

Result<std::size_t> UdpSocket::receive(std::span<std::uint8_t> buffer) {
  ssize_t received;
  do {
    // MSG_TRUNC makes the call report the datagram's real length, so an oversized one is seen.
    received = ::recv(descriptor(handle_), buffer.data(), buffer.size(), MSG_TRUNC);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return Failure{os_error_text(errno)};
  // A datagram longer than the buffer is reported as EMSGSIZE rather than returned cut short.
  if (static_cast<std::size_t>(received) > buffer.size()) return Failure{os_error_text(EMSGSIZE)};
  return static_cast<std::size_t>(received);
}

}  // namespace kovalt::platform

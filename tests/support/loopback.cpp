/*
 * Puts the Winsock and POSIX socket calls behind one set of functions for TCP on 127.0.0.1. Small
 * helpers chosen by the preprocessor hide the differences in start-up, validity checks, closing
 * and the no-signal send flag. Each function that makes a socket first makes sure Winsock has
 * started.
 */
#include "support/loopback.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace kovalt::test {

namespace {

#ifdef _WIN32
constexpr int kNoSignal = 0;  // Winsock raises no signal on a closed peer
using AddressLength = int;

void start_winsock() {
  // The function-local static runs WSAStartup once, on first use. A failure is remembered, so
  // every later call throws as well.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

bool valid(Socket socket) { return socket != INVALID_SOCKET; }
#else
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would end the test program.
constexpr int kNoSignal = MSG_NOSIGNAL;
using AddressLength = socklen_t;

void start_winsock() {}

bool valid(Socket socket) { return socket >= 0; }
#endif

sockaddr_in loopback_address(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

Socket listen_on_loopback(int& port) {
  start_winsock();
  const Socket socket = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system pick any free port, and getsockname then reads back which port it
  // chose.
  sockaddr_in address = loopback_address(0);
  AddressLength length = sizeof address;
  if (!valid(socket) || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(socket, 16) != 0) {
    // Only a socket that was actually made is closed before the throw.
    if (valid(socket)) close_socket(socket);
    throw std::runtime_error("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return socket;
}

int free_loopback_port() {
  int port = 0;
  // The port is free again once the socket closes, but another program may take it before the
  // caller binds it.
  close_socket(listen_on_loopback(port));
  return port;
}

std::optional<Socket> connect_loopback(int port) {
  start_winsock();
  const Socket socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (!valid(socket)) return std::nullopt;
  const sockaddr_in address = loopback_address(port);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
  close_socket(socket);
  return std::nullopt;
}

std::optional<Socket> accept_within(Socket listener, int timeout_ms) {
  pollfd waiting{listener, POLLIN, 0};
#ifdef _WIN32
  const int ready = WSAPoll(&waiting, 1, timeout_ms);
#else
  const int ready = poll(&waiting, 1, timeout_ms);
#endif
  // Zero means the time ran out and a negative value means an error; both give nothing.
  if (ready <= 0) return std::nullopt;
  const Socket socket = accept(listener, nullptr, nullptr);
  return valid(socket) ? std::optional<Socket>(socket) : std::nullopt;
}

void send_all(Socket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take fewer bytes than asked. The view then moves past what was sent, and the loop
    // sends the rest.
    const auto sent = send(socket, bytes.data(), static_cast<int>(bytes.size()), kNoSignal);
    // Zero or an error means the peer is gone or the socket is broken, and the bytes not yet sent
    // are silently dropped.
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

long receive(Socket socket, char* buffer, std::size_t size) {
  // The result of recv is passed through unchanged, so its 0 at end of stream and its negative
  // value on an error reach the caller.
  return static_cast<long>(recv(socket, buffer, static_cast<int>(size), 0));
}

void close_socket(Socket socket) {
#ifdef _WIN32
  closesocket(socket);
#else
  close(socket);
#endif
}

}  // namespace kovalt::test

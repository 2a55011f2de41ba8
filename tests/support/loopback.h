// Loopback TCP sockets for tests that stand up their own little servers or talk to one, on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kovalt::test {

#ifdef _WIN32
using Socket = std::uintptr_t;  // a Winsock SOCKET
#else
using Socket = int;
#endif

// A listening socket on 127.0.0.1 at a port the system picked; port receives it.
Socket listen_on_loopback(int& port);
// A port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();
// A socket connected to 127.0.0.1:port, or nothing when no one listens there.
std::optional<Socket> connect_loopback(int port);
// The next connection to the listener, or nothing when none came within the time.
std::optional<Socket> accept_within(Socket listener, int timeout_ms);
// Sends all bytes or as many as the peer took before it went away.
void send_all(Socket socket, std::string_view bytes);
// Bytes received into buffer: 0 at the end of the stream, negative on an error.
long receive(Socket socket, char* buffer, std::size_t size);
void close_socket(Socket socket);

}  // namespace kovalt::test

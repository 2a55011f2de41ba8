/*
 * Serves a fixed set of bodies over blocking sockets on one thread, sending each only up to its
 * cut. serve accepts with a 50 ms timeout so it can see stopping_. It handles one connection at a
 * time, from head to close, and records each head under mutex_ for requests().
 */
#include "support/cutting_http_server.h"

namespace kovalt::test {

namespace {

// Reads one byte at a time so nothing past the blank line is consumed; stops at the blank line, or
// when the peer closes or the read fails.
std::string read_head(Socket socket) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && receive(socket, &c, 1) == 1) head.push_back(c);
  return head;
}

}  // namespace

CuttingHttpServer::CuttingHttpServer(std::map<std::string, Body> bodies) : bodies_(std::move(bodies)) {
  int port = 0;
  listener_ = listen_on_loopback(port);
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { serve(); });
}

// Setting stopping_ first lets serve leave its loop within one accept timeout; the listener is
// closed only after the join, so serve never waits on a closed socket.
CuttingHttpServer::~CuttingHttpServer() {
  stopping_ = true;
  thread_.join();
  close_socket(listener_);
}

std::string CuttingHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> CuttingHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void CuttingHttpServer::serve() {
  while (!stopping_) {
    const auto connection = accept_within(listener_, 50);
    if (!connection) continue;
    const Socket fd = *connection;
    const std::string head = read_head(fd);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    // The path is the text between the first two spaces of the request line; e.g. "GET
    // /build/a.bin HTTP/1.1" gives "/build/a.bin".
    const auto path_start = head.find(' ') + 1;
    const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
    const auto body = bodies_.find(path);
    if (body == bodies_.end()) {
      const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      send_all(fd, answer);
    } else {
      // Content-Length announces the whole body but only the first sent bytes follow, so the
      // client sees the connection close short of that length.
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body->second.bytes.size()) +
                                 "\r\nConnection: close\r\n\r\n";
      send_all(fd, answer);
      send_all(fd, std::string_view(body->second.bytes).substr(0, body->second.sent));
    }
    close_socket(fd);
  }
}

}  // namespace kovalt::test

#include "support/cutting_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kovalt::test {

namespace {

void send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::string read_head(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
  return head;
}

}  // namespace

CuttingHttpServer::CuttingHttpServer(std::map<std::string, Body> bodies) : bodies_(std::move(bodies)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

CuttingHttpServer::~CuttingHttpServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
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
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    const std::string head = read_head(fd);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    const auto path_start = head.find(' ') + 1;
    const std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
    const auto body = bodies_.find(path);
    if (body == bodies_.end()) {
      const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      send_all(fd, answer.data(), answer.size());
    } else {
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body->second.bytes.size()) +
                                 "\r\nConnection: close\r\n\r\n";
      send_all(fd, answer.data(), answer.size());
      send_all(fd, body->second.bytes.data(), std::min(body->second.sent, body->second.bytes.size()));
    }
    ::close(fd);
  }
}

}  // namespace kovalt::test

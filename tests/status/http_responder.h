// A status-document server on a loopback TCP port: answers every request with one scripted response, or
// accepts connections and never answers.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <thread>

namespace kovalt::test {

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::string extra_headers = {};  // whole lines, each ending "\r\n"
};

class HttpResponder {
 public:
  // Without a response the server accepts and then stays silent.
  explicit HttpResponder(std::optional<HttpResponse> response);
  ~HttpResponder();

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/status"; }
  int requests() const { return requests_; }

 private:
  void accept_next();

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::optional<HttpResponse> response_;
  std::list<asio::ip::tcp::socket> connections_;
  std::atomic<int> requests_ = 0;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace kovalt::test

/*
 * Runs a loopback TCP server that reads each request head and answers it with one scripted HTTP
 * response, or stays silent. The constructor binds port 0, queues the first accept before io_.run
 * starts on its own thread, and each accept queues the next. Sockets live in connections_, a list,
 * so the references that handlers hold stay valid as more connections are added.
 */
#include "status/http_responder.h"

#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <memory>

namespace kovalt::test {

HttpResponder::HttpResponder(std::optional<HttpResponse> response)
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      response_(std::move(response)),
      port_(acceptor_.local_endpoint().port()) {
  accept_next();
  thread_ = std::thread([this] { io_.run(); });
}

HttpResponder::~HttpResponder() {
  io_.stop();
  thread_.join();
}

void HttpResponder::accept_next() {
  acceptor_.async_accept([this](std::error_code error, asio::ip::tcp::socket socket) {
    if (error) return;
    auto& connection = connections_.emplace_back(std::move(socket));
    auto request = std::make_shared<asio::streambuf>();
    // Reads until the blank line that ends the head; any body is not read, and requests_ counts
    // heads received.
    asio::async_read_until(connection, *request, "\r\n\r\n", [this, &connection, request](std::error_code e, std::size_t) {
      if (e) return;
      ++requests_;
      if (!response_) return;  // hold the connection open without a word
      // Content-Length is the body's byte count and the connection is declared closed; text is
      // shared with the write handler so the buffer outlives the asynchronous write.
      auto text = std::make_shared<std::string>(
          "HTTP/1.1 " + std::to_string(response_->status) + " Scripted\r\nContent-Type: " + response_->content_type +
          "\r\nContent-Length: " + std::to_string(response_->body.size()) + "\r\nConnection: close\r\n" +
          response_->extra_headers + "\r\n" +
          response_->body);
      // Capturing text keeps the buffer alive until the write finishes; then both directions are
      // shut, and any error is ignored.
      asio::async_write(connection, asio::buffer(*text), [text, &connection](std::error_code, std::size_t) {
        std::error_code ignored;
        connection.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      });
    });
    accept_next();
  });
}

}  // namespace kovalt::test

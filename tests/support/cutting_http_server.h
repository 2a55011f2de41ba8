// A tiny HTTP server on a free loopback port that answers every GET with 200 and a Content-Length for the
// whole body, but sends only the first `sent` bytes of bodies it is told to cut and then closes the
// connection: a transfer that breaks in the middle.
#pragma once

#include "support/loopback.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovalt::test {

class CuttingHttpServer {
 public:
  struct Body {
    std::string bytes;
    std::size_t sent;  // bytes actually sent before the connection is closed
  };

  // Bodies by request path ("/build/a.bin"); other paths get 404.
  explicit CuttingHttpServer(std::map<std::string, Body> bodies);
  ~CuttingHttpServer();
  CuttingHttpServer(const CuttingHttpServer&) = delete;
  CuttingHttpServer& operator=(const CuttingHttpServer&) = delete;

  std::string url(const std::string& path) const;
  // The request heads received so far, each as sent.
  std::vector<std::string> requests() const;

 private:
  void serve();

  std::map<std::string, Body> bodies_;
  Socket listener_{};
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kovalt::test

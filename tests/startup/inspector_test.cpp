// KOVALT_CDP opens the web view's remote inspector on loopback at the given port.
#include "support/loopback.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kovalt {
namespace {

// The body of GET / on 127.0.0.1:port, or empty when nothing answers.
std::string http_get_root(int port) {
  // Any failure to connect, such as nothing listening yet, leaves the body empty, which the
  // polling loop below treats as not ready.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string body;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!write(fd, request.data(), request.size());
    char buffer[4096];
    // HTTP/1.0 lets the server close after replying, so reading until read returns 0 collects the
    // whole response, headers included.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) body.append(buffer, n);
  }
  close(fd);
  return body;
}

TEST(Startup, DebugPortOpensTheInspectorOnLoopback) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under a display (xvfb-run)";
  test::TempDir home;
  // The launcher learns this port only through the KOVALT_CDP variable set in the child.
  const int port = test::free_loopback_port();
  const pid_t pid = fork();
  if (pid == 0) {
    // HOME points at a fresh temporary folder, so the launcher's data lands there.
    setenv("HOME", home.path().c_str(), 1);
    setenv("KOVALT_CDP", std::to_string(port).c_str(), 1);
    execl(KOVALT_LAUNCHER_PATH, KOVALT_LAUNCHER_PATH, static_cast<char*>(nullptr));
    // Reached only when execl fails.
    _exit(127);
  }
  std::string listing;
  // Polls for up to 200 × 100 ms = 20 s until the inspector's listing names the launcher's start
  // page.
  for (int i = 0; i < 200 && listing.find("kovalt://localhost/index.html") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    listing = http_get_root(port);
  }
  // The child is reaped before the check, so no launcher outlives the test.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(listing.find("kovalt://localhost/index.html"), std::string::npos) << listing;
}

}  // namespace
}  // namespace kovalt

#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kovalt::test {

namespace {

std::uint16_t free_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

// A socket connected to the loopback port, or -1.
int connect_loopback(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool accepts_connections(std::uint16_t port) {
  const int fd = connect_loopback(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

constexpr const char* kMarkerPath = "/.kovalt-log-marker";

// Asks for the marker path and waits for the answer.
void request_marker(std::uint16_t port) {
  const int fd = connect_loopback(port);
  if (fd < 0) return;
  const std::string request = std::string("GET ") + kMarkerPath + " HTTP/1.0\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  close(fd);
}

std::string config_text(const std::filesystem::path& root, std::uint16_t port, const std::string& snippet) {
  std::ostringstream conf;
  // One process in the foreground: nothing to daemonise, no worker that drops privileges.
  conf << "daemon off;\nmaster_process off;\npid nginx.pid;\nerror_log error.log warn;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  log_format requests '$request_method $request_uri $status range=$http_range "
          "steam=$http_x_steam_id agent=$http_user_agent';\n"
       << "  access_log access.log requests;\n"
       << "  client_body_temp_path tmp/body;\n  proxy_temp_path tmp/proxy;\n  fastcgi_temp_path tmp/fastcgi;\n"
       << "  uwsgi_temp_path tmp/uwsgi;\n  scgi_temp_path tmp/scgi;\n"
       << "  default_type application/octet-stream;\n  sendfile on;\n"
       << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root.string() << ";\n"
       << snippet << "\n  }\n}\n";
  return conf.str();
}

}  // namespace

NginxServer::NginxServer(const std::filesystem::path& root, const std::string& server_snippet) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kovalt-nginx-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  work_dir_ = pattern;
  std::filesystem::create_directories(work_dir_ / "tmp");
  // The port is picked before nginx binds it, so another process may take it first: try again then.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start(std::filesystem::absolute(root), server_snippet)) return;
  std::string log;
  std::ifstream in(work_dir_ / "error.log");
  std::getline(in, log, '\0');
  std::error_code ignored;
  std::filesystem::remove_all(work_dir_, ignored);
  throw std::runtime_error("nginx did not start: " + log);
}

bool NginxServer::start(const std::filesystem::path& root, const std::string& server_snippet) {
  port_ = free_loopback_port();
  const auto conf = work_dir_ / "nginx.conf";
  std::ofstream(conf) << config_text(root, port_, server_snippet);
  const std::string prefix = work_dir_.string() + "/";
  const std::string conf_arg = conf.string();
  const std::string startup_log = (work_dir_ / "error.log").string();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    execlp("nginx", "nginx", "-p", prefix.c_str(), "-c", conf_arg.c_str(), "-e", startup_log.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (accepts_connections(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop();
  return false;
}

void NginxServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

NginxServer::~NginxServer() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(work_dir_, ignored);
}

std::string NginxServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> NginxServer::requests() const {
  // nginx logs a request just after answering it, so a client may read the log too early. It serves one
  // request after another: once a marker request of our own is logged, every earlier one is too.
  request_marker(port_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    std::vector<std::string> lines;
    bool marked = false;
    std::ifstream in(work_dir_ / "access.log");
    for (std::string line; std::getline(in, line);) {
      if (line.find(kMarkerPath) == std::string::npos)
        lines.push_back(line);
      else
        marked = true;
    }
    if (marked || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace kovalt::test

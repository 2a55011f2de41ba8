#include "support/nginx_server.h"

#include "support/loopback.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace kovalt::test {

namespace {

bool accepts_connections(int port) {
  const auto socket = connect_loopback(port);
  if (socket) close_socket(*socket);
  return socket.has_value();
}

constexpr std::string_view kMarkerPath = "/.kovalt-log-marker-";

// Asks for a marker path of its own and waits for the answer.
void request_marker(std::uint16_t port, const std::string& path) {
  const auto socket = connect_loopback(port);
  if (!socket) return;
  send_all(*socket, "GET " + path + " HTTP/1.0\r\n\r\n");
  char buffer[4096];
  while (receive(*socket, buffer, sizeof buffer) > 0) {
  }
  close_socket(*socket);
}

std::string config_text(const std::string& root, std::uint16_t port, const std::string& snippet) {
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
       << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root << ";\n"
       << snippet << "\n  }\n}\n";
  return conf.str();
}

}  // namespace

NginxServer::NginxServer(const std::filesystem::path& root, const std::string& server_snippet) {
  std::filesystem::create_directories(work_dir_ / "tmp");
  // The port is picked before nginx binds it, so another process may take it first: try again then.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start(linux_path(std::filesystem::absolute(root)), server_snippet)) return;
  std::string log;
  std::ifstream in(work_dir_ / "error.log");
  std::getline(in, log, '\0');
  throw std::runtime_error("nginx did not start: " + log);
}

bool NginxServer::start(const std::string& root, const std::string& server_snippet) {
  port_ = static_cast<std::uint16_t>(free_loopback_port());
  std::ofstream(work_dir_ / "nginx.conf") << config_text(root, port_, server_snippet);
  const std::string work_dir = linux_path(work_dir_.path());
  nginx_.emplace(std::vector<std::string>{"nginx", "-p", work_dir + "/", "-c", work_dir + "/nginx.conf", "-e",
                                          work_dir + "/error.log"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!nginx_->running()) return false;
    // Whoever answers may be another test's server that took the port first: only a request that this
    // server logged shows that the port is its own.
    if (accepts_connections(port_)) {
      if (logged_marker()) return true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  nginx_.reset();
  return false;
}

NginxServer::~NginxServer() = default;

std::string NginxServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> NginxServer::requests() const {
  std::vector<std::string> lines;
  logged_marker(&lines);
  return lines;
}

bool NginxServer::logged_marker(std::vector<std::string>* lines) const {
  // nginx logs a request just after answering it, so a client may read the log too early. It serves one
  // request after another: once a marker request of our own is logged, every earlier one is too.
  const std::string marker = std::string(kMarkerPath) + std::to_string(++markers_sent_);
  request_marker(port_, marker);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    if (lines) lines->clear();
    bool marked = false;
    std::ifstream in(work_dir_ / "access.log");
    for (std::string line; std::getline(in, line);) {
      if (line.find(kMarkerPath) == std::string::npos) {
        if (lines) lines->push_back(line);
      } else if (line.find(marker + " ") != std::string::npos) {
        marked = true;
      }
    }
    if (marked || std::chrono::steady_clock::now() > deadline) return marked;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace kovalt::test

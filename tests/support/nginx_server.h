// A real nginx on a free loopback port, serving a folder as static files: the build storage and the update
// host of the tests. Stopped and its working folder removed at the end.
#pragma once

#include "support/linux_programs.h"
#include "support/temp_dir.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalt::test {

class NginxServer {
 public:
  // `root` is served at "/"; `server_snippet` is inserted into the server block as it is (extra
  // locations, `if` rules on request headers, `limit_rate` ...). Throws when nginx does not come up.
  explicit NginxServer(const std::filesystem::path& root, const std::string& server_snippet = "");
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path (which should start with "/").
  std::string url(const std::string& path = "") const;

  // One line per request served so far: "<method> <uri> <status> range=<Range> steam=<X-Steam-Id>
  // agent=<User-Agent>", an absent header written as "-". Every request answered before the call is in.
  std::vector<std::string> requests() const;

 private:
  bool start(const std::string& root, const std::string& server_snippet);
  // Asks for a marker path of its own and waits until this server's log holds it; true once it does, with
  // the lines of the other requests before it in `lines` when given.
  bool logged_marker(std::vector<std::string>* lines = nullptr) const;

  TempDir work_dir_;
  std::uint16_t port_ = 0;
  mutable std::atomic<unsigned> markers_sent_ = 0;
  std::optional<LinuxProcess> nginx_;  // declared after the folder, so it stops before the folder goes
};

}  // namespace kovalt::test

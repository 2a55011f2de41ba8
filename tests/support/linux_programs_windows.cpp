/*
 * Under wine, each call becomes one JSON request over loopback TCP to the test runner's helper,
 * which acts on the Linux side. A LinuxProcess holds the helper's id for its program, not a pid.
 */
#include "support/linux_programs.h"

#include "support/loopback.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

namespace kovalt::test {

namespace {

// One request to the test runner's helper: a line of JSON out, a line of JSON back.
nlohmann::json ask_helper(const nlohmann::json& request) {
  const char* address = std::getenv("KOVALT_LINUX_HELPER");
  if (!address) throw std::runtime_error("KOVALT_LINUX_HELPER is not set: run the tests through wine_runner.py");
  const std::string text(address);
  // The port is whatever follows the last colon of the variable's value. For "host:4711" that is
  // 4711, and the host part is not used, since the connection always goes to 127.0.0.1.
  const auto socket = connect_loopback(std::stoi(text.substr(text.rfind(':') + 1)));
  if (!socket) throw std::runtime_error("the test runner's helper does not answer at " + text);
  send_all(*socket, request.dump() + "\n");
  std::string reply;
  char buffer[4096];
  // The reply is read until the helper closes the connection, not only up to the first line feed.
  for (long n; (n = receive(*socket, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  close_socket(*socket);
  auto answer = nlohmann::json::parse(reply);
  // Any reply with an error key becomes an exception, so callers only ever see successful answers.
  if (answer.contains("error")) throw std::runtime_error("test runner's helper: " + answer["error"].get<std::string>());
  return answer;
}

}  // namespace

ProgramResult run_linux_program(const std::vector<std::string>& argv) {
  const auto answer = ask_helper({{"op", "run"}, {"argv", argv}});
  return {answer["code"].get<int>(), answer["output"].get<std::string>()};
}

std::string linux_path(const std::filesystem::path& path) {
  const auto text = std::filesystem::absolute(path).u8string();
  // The path is made absolute first so the helper can map it without knowing this program's
  // working folder. u8string carries non-ASCII names into the JSON as UTF-8.
  return ask_helper({{"op", "path"}, {"path", std::string(text.begin(), text.end())}})["path"].get<std::string>();
}

LinuxProcess::LinuxProcess(const std::vector<std::string>& argv)
    : id_(ask_helper({{"op", "start"}, {"argv", argv}})["id"].get<long>()) {}

LinuxProcess::~LinuxProcess() { stop(); }

bool LinuxProcess::running() {
  if (id_ <= 0) return false;
  // When the helper reports the program ended, the id is dropped, so stop and the destructor send
  // nothing more.
  if (ask_helper({{"op", "alive"}, {"id", id_}})["alive"].get<bool>()) return true;
  id_ = -1;
  return false;
}

void LinuxProcess::stop() {
  if (id_ <= 0) return;
  // The id is dropped whatever the helper answers. If the request itself throws, the id stays set.
  ask_helper({{"op", "stop"}, {"id", id_}});
  id_ = -1;
}

}  // namespace kovalt::test

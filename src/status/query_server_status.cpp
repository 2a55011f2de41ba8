#include "status/query_server_status.h"

#include "status/a2s_query.h"
#include "status/http_status_probe.h"

#include <thread>

namespace kovalt {

ServerStatus merge_status(UdpResult udp, std::optional<ServerStatus> probe) {
  if (auto* record = std::get_if<ServerStatus>(&udp)) return std::move(*record);
  if (probe) return std::move(*probe);
  ServerStatus failed;
  failed.err = std::move(std::get<std::string>(udp));
  return failed;
}

ServerStatus query_server_status(const std::string& host, std::uint16_t query_port, const std::string& status_url) {
  std::optional<ServerStatus> probe;
  // jthread joins on every way out, so the probe never outlives the call.
  std::jthread probe_thread([&probe, url = status_url] {
    try {
      probe = http_status_probe(url);
    } catch (...) {
      // A probe that fails inside counts as no record.
    }
  });
  UdpResult udp = query_a2s_info(host, query_port);
  probe_thread.join();
  return merge_status(std::move(udp), std::move(probe));
}

}  // namespace kovalt

// The blocking part of the status query: the UDP query of the game server beside the HTTP status probe.
#pragma once

#include "status/a2s_info_reply.h"
#include "status/server_status.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovalt {

// Runs the probe on its own thread while the game server is asked over UDP, waits for the probe in every
// case, and merges the two.
ServerStatus query_server_status(const std::string& host, std::uint16_t query_port, const std::string& status_url);

// The server's own answer wins; when it failed, the probe's record, else the failure as the error record.
ServerStatus merge_status(UdpResult udp, std::optional<ServerStatus> probe);

}  // namespace kovalt

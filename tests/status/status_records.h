// The records the status query replies with, as the tests expect them.
#pragma once

#include "status/server_status.h"

namespace kovalt::test {

inline ServerStatus online_record(std::uint32_t players, std::uint32_t max, std::string time) {
  ServerStatus status;
  status.ok = true;
  status.players = players;
  status.max = max;
  status.time = std::move(time);
  return status;
}

// "offline" from the probe, or a failure of the UDP query.
inline ServerStatus error_record(std::string err) {
  ServerStatus status;
  status.err = std::move(err);
  return status;
}

}  // namespace kovalt::test

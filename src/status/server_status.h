// What the status query tells the page about the game server.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace kovalt {

struct ServerStatus {
  bool ok = false;
  std::string name;
  std::string map;
  std::uint32_t players = 0;
  std::uint32_t max = 0;
  std::uint32_t ping = 0;  // milliseconds; 0 when not measured
  std::string time;        // in-game time as the server writes it
  std::string err;         // why the UDP query failed

  bool operator==(const ServerStatus&) const = default;
};

// The page's reply object; its keys follow the record's field order.
nlohmann::ordered_json to_json(const ServerStatus& status);

}  // namespace kovalt

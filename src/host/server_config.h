// The one record that describes the served game server: built-in defaults, overridden key by key by an
// optional server.json beside the executable. Read afresh at every use, so an edited file applies at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kovalt {

// One mod of the build, in load order.
struct ModRef {
  std::string dir;       // folder name in the game folder, such as "@CF"; matched without regard to case
  std::string workshop;  // Workshop item id when the mod is used straight from the Workshop
  std::string seed;      // Workshop item id whose downloaded copy may supply the mod's files

  bool operator==(const ModRef&) const = default;
};

struct Config {
  std::string name;
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t query = 0;
  std::string discord;
  std::string site;
  std::string manifest;
  std::string status;
  std::string news;
  double tz = 0.0;
  std::vector<std::string> restarts;
  std::vector<ModRef> mods;
  std::vector<std::string> update;

  bool operator==(const Config&) const = default;
};

// The built-in configuration merged with server.json beside the running executable. Never fails: an
// unusable file is ignored, and a merged value of the wrong type gives the all-empty record.
Config load_server_config();

// The same, with the override file named explicitly.
Config load_server_config_from(const std::filesystem::path& server_json);

}  // namespace kovalt

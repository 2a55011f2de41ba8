/*
 * Answers the page's configuration request from the server config, adding the list of mod folders
 * that effective_mods derives from the config's mods and the cached manifest.json. data_dir throws
 * when no data folder was ever found.
 */
#include "host/get_config.h"

#include "context/identity.h"
#include "host/data_dir.h"
#include "host/document_limits.h"
#include "host/json_files.h"
#include "host/mods.h"
#include "host/server_config.h"

#include <cmath>

namespace kovalt {

CommandResult get_config() {
  const Config config = load_server_config();
  nlohmann::json mods = nlohmann::json::array();
  const auto manifest = read_json_file(data_dir() / "manifest.json", document_limits::kBuildDocument);
  for (const auto& mod : effective_mods(config.mods, manifest)) mods.push_back(mod.dir);
  // Discord and site are sent only as flags for whether they are set, not their texts. A
  // non-finite tz (NaN or infinity) is sent as null, because JSON has no such numbers.
  return nlohmann::json{
      {"discord", !config.discord.empty()},
      {"host", config.host},
      {"mods", std::move(mods)},
      {"name", config.name},
      {"news", config.news},
      {"port", config.port},
      {"restarts", config.restarts},
      {"site", !config.site.empty()},
      {"tz", std::isfinite(config.tz) ? nlohmann::json(config.tz) : nlohmann::json(nullptr)},
      {"version", identity::version},
  };
}

}  // namespace kovalt

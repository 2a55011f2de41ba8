// The page's command that asks whether the game server is up and what it reports.
#pragma once

#include <nlohmann/json.hpp>

namespace kovalt {

// Never fails: a failed query is a record with "ok" false.
nlohmann::ordered_json query_server();

}  // namespace kovalt

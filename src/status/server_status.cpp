/*
 * Turns a status record into the page's reply object, one key per field, in field order.
 */
#include "status/server_status.h"

namespace kovalt {

nlohmann::ordered_json to_json(const ServerStatus& status) {
  return {{"ok", status.ok},     {"name", status.name}, {"map", status.map},   {"players", status.players},
          {"max", status.max},   {"ping", status.ping}, {"time", status.time}, {"err", status.err}};
}

}  // namespace kovalt

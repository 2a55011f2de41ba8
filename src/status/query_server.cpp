#include "status/query_server.h"

#include "host/server_config.h"
#include "platform/task_runtime.h"
#include "status/query_server_status.h"

namespace kovalt {

nlohmann::ordered_json query_server() {
  const Config config = load_server_config();
  ServerStatus status;  // stays the default record when the blocking work fails inside
  try {
    status = platform::TaskRuntime::global().run_blocking(
        [&] { return query_server_status(config.host, config.query, config.status); });
  } catch (...) {
  }
  return to_json(status);
}

}  // namespace kovalt

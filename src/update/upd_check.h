// The command upd_check: is there a newer launcher release whose signature names its version?
#pragma once

#include "context/app_context.h"
#include "host/command_result.h"
#include "host/server_config.h"

namespace kovalt {

// The accepted release's version (left in the pending-update slot for upd_install), or null when there is
// none or the check failed; failures are logged under "update check". Never an error reply.
CommandResult upd_check(const UpdaterSettings& settings, const Config& config);

}  // namespace kovalt

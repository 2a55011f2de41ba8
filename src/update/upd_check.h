// The command upd_check: is there a newer launcher release whose signature names its version?
#pragma once

#include "context/app_context.h"
#include "host/command_result.h"
#include "host/server_config.h"

namespace kovalt {

// The accepted release's version (left in the pending-update slot for upd_install), or null when there is
// none or the check failed; failures are logged under "update check". Releases are looked for with the
// context's updater settings and compared with the context's version. The first check after an update that
// its installer could not put in replies the error "Не вышло обновить лаунчер" instead, for the page to show;
// that update is not offered again.
CommandResult upd_check(const AppContext& context, const Config& config);

}  // namespace kovalt

// The command upd_install: downloads the offered release's installer with progress events, verifies it
// and hands it to the system, then ends the launcher.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

namespace kovalt {

// Sends the event `upd` with the fraction of the installer received.
void emit_update_progress(platform::AppHandle& app, double fraction);

// Does not return once the installer has started: the process ends with exit code 0 and the page gets no
// reply. Errors: "Обновления нет", "Не вышло скачать новую версию лаунчера", "Не вышло обновить лаунчер".
CommandResult upd_install(platform::AppHandle& app);

}  // namespace kovalt

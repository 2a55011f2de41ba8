// The launcher's page commands: the command table and its handler over the dispatcher.
#pragma once

#include "context/app_context.h"
#include "host/dispatcher.h"
#include "platform/web_shell.h"

#include <vector>

namespace kovalt {

// Every command the page may call, with its arguments read in order; the commands read the launcher's
// context, which must outlive the table.
std::vector<CommandSpec> command_table(const AppContext& context);

// Dispatches the page's commands over that table on the global task runtime.
platform::InvokeHandler command_handler(const AppContext& context);

}  // namespace kovalt

// The launcher's one handler of page commands: its command table over the dispatcher.
#pragma once

#include "host/dispatcher.h"
#include "platform/web_shell.h"

#include <span>

namespace kovalt {

// Every command the page may call, with its arguments read in order.
std::span<const CommandSpec> command_table();

bool handle_invoke(platform::InvokeMessage& message);

}  // namespace kovalt

/*
 * Holds a fixed three-command table (window minimise and close, and sync stop), all run inline.
 * handle_invoke hands each page message to dispatch over it on the global task runtime and returns
 * false for any other name.
 */
#include "commands/handle_invoke.h"

#include "host/window_commands.h"

namespace kovalt {

namespace {

using platform::AppHandle;

const CommandSpec kCommands[] = {
    {"win_min", RunMode::inline_call, [](CommandArgs&, AppHandle& app) { return win_min(app); }},
    {"win_close", RunMode::inline_call, [](CommandArgs&, AppHandle& app) { return win_close(app); }},
    {"sync_stop", RunMode::inline_call, [](CommandArgs&, AppHandle&) { return sync_stop(); }},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

bool handle_invoke(platform::InvokeMessage& message) {
  return dispatch(command_table(), platform::TaskRuntime::global(), message);
}

}  // namespace kovalt

// Matches the page's command names, reads each command's arguments and runs it, inline on the thread
// that delivers page messages or as a task on the runtime, answering the call exactly once.
#pragma once

#include "host/command_args.h"
#include "host/command_result.h"
#include "platform/task_runtime.h"
#include "platform/web_shell.h"

#include <functional>
#include <span>
#include <string_view>

namespace kovalt {

enum class RunMode { inline_call, task };

// A command's body reads its arguments (returning the reader's error when one is missing or mistyped)
// and then does its work.
using CommandBody = std::function<CommandResult(CommandArgs& args, platform::AppHandle& app)>;

struct CommandSpec {
  std::string_view name;
  RunMode mode;
  CommandBody body;
};

// False when the name is none of the table's (byte for byte); the message is then not answered here.
bool dispatch(std::span<const CommandSpec> table, platform::TaskRuntime& runtime, platform::InvokeMessage& message);

}  // namespace kovalt

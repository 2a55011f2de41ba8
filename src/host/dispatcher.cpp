/*
 * Finds a message's command by a linear scan of the table and answers its reply through answer,
 * either on the calling thread or inside a task spawned on the runtime.
 */
#include "host/dispatcher.h"

#include <algorithm>

namespace kovalt {

namespace {

void answer(platform::Reply& reply, const CommandResult& result) {
  if (result.ok())
    reply.resolve(result.value());
  else
    reply.reject(result.error());
}

}  // namespace

bool dispatch(std::span<const CommandSpec> table, platform::TaskRuntime& runtime, platform::InvokeMessage& message) {
  const auto spec = std::find_if(table.begin(), table.end(),
                                 [&](const CommandSpec& s) { return s.name == message.name; });
  if (spec == table.end()) return false;
  // The reply and app pointers are copied out of the message, and its args are moved into the
  // task's capture, so the task does not depend on the message after dispatch returns.
  auto reply = message.reply;
  auto* app = message.app;
  if (spec->mode == RunMode::inline_call) {
    CommandArgs args(message.name, message.args);
    answer(*reply, spec->body(args, *app));
    return true;
  }
  // Task commands read their arguments inside the task, like everything else they do.
  runtime.spawn([body = spec->body, name = message.name, raw = std::move(message.args), reply, app] {
    CommandArgs args(name, raw);
    answer(*reply, body(args, *app));
  });
  return true;
}

}  // namespace kovalt

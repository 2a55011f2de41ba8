/*
 * Builds the launcher's list of page commands, each a name, a run mode and a body that reads its
 * arguments through CommandArgs and then calls a host function. command_handler builds that list
 * once, keeps it inside the handler it returns, and passes every page message to dispatch on the
 * global task runtime. Each body makes all of its reads before it checks the reader, so a failed
 * read is answered with the reader's error and the host function is never called.
 */
#include "commands/command_table.h"

#include "host/copy_text.h"
#include "host/game_folder.h"
#include "host/get_config.h"
#include "host/launch.h"
#include "host/open_link.h"
#include "host/server_config.h"
#include "host/settings.h"
#include "host/window_commands.h"
#include "status/query_server.h"
#include "sync/sync_command.h"
#include "update/upd_check.h"
#include "update/upd_install.h"

namespace kovalt {

using platform::AppHandle;

std::vector<CommandSpec> command_table(const AppContext& context) {
  return {
      {"win_min", RunMode::inline_call, [](CommandArgs&, AppHandle& app) { return win_min(app); }},
      {"win_close", RunMode::inline_call, [](CommandArgs&, AppHandle& app) { return win_close(app); }},
      {"sync_stop", RunMode::inline_call, [](CommandArgs&, AppHandle&) { return sync_stop(); }},
      {"launch", RunMode::inline_call,
       [](CommandArgs& a, AppHandle&) -> CommandResult {
         // Both reads come before the check. Once the first read fails, the second returns nothing
         // without recording anything, so the error names the first bad key.
         auto dir = a.text("dir");
         auto name = a.text("name");
         if (!a) return a.error();
         // Here both optionals hold values, because the reader only stays true when every read
         // succeeded.
         return launch(*dir, *name);
       }},
      {"load_settings", RunMode::inline_call, [](CommandArgs&, AppHandle&) { return load_settings(); }},
      {"save_settings", RunMode::inline_call,
       [](CommandArgs& a, AppHandle&) -> CommandResult {
         // any only checks that the key is present, so the settings value may be of any JSON type.
         auto v = a.any("v");
         if (!a) return a.error();
         return save_settings(*v);
       }},
      {"get_config", RunMode::inline_call, [](CommandArgs&, AppHandle&) { return get_config(); }},
      {"game_ok", RunMode::inline_call,
       [](CommandArgs& a, AppHandle&) -> CommandResult {
         auto dir = a.text("dir");
         if (!a) return a.error();
         return game_ok(*dir);
       }},
      {"find_dayz", RunMode::inline_call, [](CommandArgs&, AppHandle&) { return find_dayz(); }},
      {"pick_dir", RunMode::task, [](CommandArgs&, AppHandle& app) { return pick_dir(app); }},
      {"open_link", RunMode::inline_call,
       [](CommandArgs& a, AppHandle& app) -> CommandResult {
         auto what = a.text("what");
         if (!a) return a.error();
         return open_link(app, *what);
       }},
      {"copy_text", RunMode::inline_call,
       [](CommandArgs& a, AppHandle& app) -> CommandResult {
         auto t = a.text("t");
         if (!a) return a.error();
         return copy_text(app, *t);
       }},
      {"sync", RunMode::task,
       [](CommandArgs& a, AppHandle& app) -> CommandResult {
         auto dir = a.text("dir");
         // quick must be a JSON boolean: a string such as "true" or a number fails as a type
         // mismatch.
         auto quick = a.boolean("quick");
         if (!a) return a.error();
         return sync(app, *dir, *quick);
       }},
      {"query_server", RunMode::task, [](CommandArgs&, AppHandle&) -> CommandResult { return query_server(); }},
      {"upd_check", RunMode::task,
       [&context](CommandArgs&, AppHandle&) {
         // The outer and inner lambdas both hold context by reference, so the AppContext given to
         // command_table must outlive the table and any task still running this body. The server
         // config is loaded afresh on every call.
         return platform::TaskRuntime::global().run_blocking(
             [&context] { return upd_check(context, load_server_config()); });
       }},
      {"upd_install", RunMode::task,
       [](CommandArgs&, AppHandle& app) {
         return platform::TaskRuntime::global().run_blocking([&app] { return upd_install(app); });
       }},
  };
}

platform::InvokeHandler command_handler(const AppContext& context) {
  // The table is built once, when the handler is made, and the lambda owns it by value, so every
  // call scans the same list.
  return [table = command_table(context)](platform::InvokeMessage& message) {
    return dispatch(table, platform::TaskRuntime::global(), message);
  };
}

}  // namespace kovalt

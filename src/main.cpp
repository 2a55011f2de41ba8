// The launcher's entry: builds the fixed context on a thread with a large stack, makes the one window
// and runs the window event loop until a command ends it.
#include "commands/command_table.h"
#include "context/app_context.h"
#include "host/data_dir.h"
#include "host/main_window_setup.h"
#include "platform/failure_report.h"
#include "platform/private_temp_dir.h"
#include "platform/program_arguments.h"
#include "platform/thread_with_stack.h"
#include "platform/web_shell.h"
#include "update/failed_update.h"
#include "update/installer_folder.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace kovalt {

namespace {

constexpr std::size_t kContextThreadStack = 8u << 20;
constexpr int kStartupFailed = 101;
constexpr const char* kNoDataFolder =
    "Лаунчеру негде хранить свои данные: система не называет папку данных приложений для этой учётной записи "
    "(в Linux — домашнюю папку, в Windows — папку AppData). Проверьте учётную запись и запустите лаунчер снова.";

// A player who started the launcher from the Start menu has no error stream: the failure report shows
// the message to them all the same.
[[noreturn]] void fail_startup(const std::string& message,
                               const std::optional<platform::FailureRemedy>& remedy = std::nullopt) {
  platform::report_failure(message, remedy);
  std::fflush(nullptr);
  std::_Exit(kStartupFailed);
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Makes the main window from the context's entry, with the debugging port when asked for and shrunk to
// fit the primary monitor.
bool setup_main_window(platform::WebShell& shell, const AppContext& context, std::string& error) {
  const platform::WindowEntry entry = context.windows.front();
  const std::string args = browser_args_for(entry.additional_browser_args, env_value("KOVALT_CDP"));
  const auto size = fitted_window_size(entry.width, entry.height, shell.primary_monitor());
  return shell.create_window(entry, args, size, error);
}

int app_main() {
  note_failed_update(read_launcher_arguments(platform::program_arguments()).failed_update);
  std::optional<AppContext> context;
  const auto ran = platform::run_on_thread_with_stack(
      kContextThreadStack,
      [&] {
        try {
          context = build_app_context(embedded_assets());
        } catch (const std::exception& e) {
          fail_startup(std::string("the generated application context failed during its creation: ") + e.what());
        }
      });
  if (!ran) fail_startup("unable to create thread with 8MiB stack: " + ran.error());

  platform::ShellSettings settings;
  const AssetTable* assets = context->assets;
  settings.assets = [assets](std::string_view path) { return assets->lookup(path); };
  settings.on_invoke = command_handler(*context);
  settings.main_window_label = context->page_access.window_label;
  // The player's files have no place in the working folder: without a data folder the launcher ends here.
  const auto data_folder = find_data_dir();
  if (!data_folder) fail_startup(kNoDataFolder);
  settings.storage_dir = *data_folder / "webview";
  settings.window_icon_png = context->window_icon_png;

  // Earlier updates' installer folders that no installer can still be reading go; their removal holds up no
  // part of the start.
  std::thread([] { platform::remove_private_temp_dirs(kInstallerFolderPrefix, kInstallerFolderKeptFor); }).detach();

  std::string error;
  auto shell = platform::WebShell::create(std::move(settings), error);
  if (!shell) fail_startup("error while running the application: " + error);
  // The window's own messages are written for the player.
  if (!setup_main_window(*shell, *context, error)) fail_startup(error, shell->window_failure_remedy());
  const int code = shell->run();
  // Tasks may still hold threads of the runtime; the process ends here without unwinding them.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

}  // namespace kovalt

int main() { return kovalt::app_main(); }

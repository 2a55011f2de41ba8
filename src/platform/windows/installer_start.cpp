/*
 * Starts the installer by handing its program and parameters to the shell on the window thread.
 */
#include "platform/installer_start.h"

#include "platform/window_thread_call.h"
#include "platform/windows/shell_open.h"
#include "platform/windows/wide_text.h"

namespace kovalt::platform {

Result<void> start_installer(AppHandle& app, const InstallerCommand& command) {
  return call_on_window_thread(app,
                               [program = command.program.native(), parameters = windows::to_wide(command.parameters)] {
                                 return shell_open(program, parameters, "the installer");
                               });
}

}  // namespace kovalt::platform

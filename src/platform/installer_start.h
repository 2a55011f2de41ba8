// Hands a downloaded installer to the system to run, as its shell opens a file.
#pragma once

#include "platform/result.h"
#include "platform/web_shell.h"

#include <filesystem>
#include <string>

namespace kovalt::platform {

struct InstallerCommand {
  std::filesystem::path program;  // the installer file, or the program that installs it
  std::string parameters;         // for installers that take a command line (Windows)
};

// Starts it without waiting for it.
Result<void> start_installer(AppHandle& app, const InstallerCommand& command);

}  // namespace kovalt::platform

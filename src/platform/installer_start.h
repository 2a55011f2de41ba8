// Hands a downloaded installer to the system to run, as its shell opens a file.
#pragma once

#include "platform/web_shell.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kovalt::platform {

struct InstallerCommand {
  std::filesystem::path program;  // the installer file, or the program that installs it
  std::string parameters;         // for installers that take a command line (Windows)
};

// Starts it without waiting for it. Nothing when it started, else the error text.
std::optional<std::string> start_installer(AppHandle& app, const InstallerCommand& command);

}  // namespace kovalt::platform

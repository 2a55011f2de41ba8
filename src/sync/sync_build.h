// The build check as a whole, run on one blocking thread: game folder, Steam login, manifest, file check,
// fetch, cleanup and reply.
#pragma once

#include "host/command_result.h"
#include "host/server_config.h"
#include "platform/web_shell.h"

#include <filesystem>
#include <string>

namespace kovalt {

// A SyncResult (completed, or refused by the build storage) or the error text that ended the check. The
// server configuration is read afresh.
CommandResult sync_build(platform::AppHandle& app, const std::string& dir, bool quick);

// The same with the server configuration and the data folder given.
CommandResult run_build_check(platform::AppHandle& app, const Config& config, const std::filesystem::path& data,
                              const std::string& dir, bool quick);

}  // namespace kovalt

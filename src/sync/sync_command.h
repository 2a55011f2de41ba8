// The page's command `sync`: one build check at a time, on a thread of the blocking pool.
#pragma once

#include "host/command_result.h"
#include "platform/web_shell.h"

#include <atomic>
#include <string>

namespace kovalt {

// True while a build check owns the work.
extern std::atomic<bool> sync_running;

// Checks and repairs the mod build in the game folder `dir`; `quick` lets unchanged files be trusted from
// the hash cache. Refused at once while another check runs, also one of another launcher process.
CommandResult sync(platform::AppHandle& app, const std::string& dir, bool quick);

}  // namespace kovalt

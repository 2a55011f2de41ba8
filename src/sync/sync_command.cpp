#include "sync/sync_command.h"

#include "host/data_dir.h"
#include "host/stop_flag.h"
#include "platform/task_runtime.h"
#include "sync/check_lock.h"
#include "sync/sync_build.h"
#include "sync/sync_messages.h"

#include <exception>

namespace kovalt {

std::atomic<bool> sync_running{false};

namespace {

CommandResult run_check(platform::AppHandle& app, const std::string& dir, bool quick) {
  try {
    return platform::TaskRuntime::global().run_blocking([&] { return sync_build(app, dir, quick); });
  } catch (const std::exception& error) {
    return ErrorText{std::string("the build check failed: ") + error.what()};
  } catch (...) {
    return ErrorText{"the build check failed"};
  }
}

}  // namespace

CommandResult sync(platform::AppHandle& app, const std::string& dir, bool quick) {
  if (sync_running.exchange(true)) return ErrorText{std::string(sync_messages::already_running)};
  CommandResult result = ErrorText{std::string(sync_messages::already_running)};
  {
    // A check of another launcher on the same data folder runs too: the lock is held for the whole check.
    auto lock = take_check_lock(data_dir());
    if (auto* refused = std::get_if<ErrorText>(&lock)) {
      result = *refused;
    } else {
      // A stop asked for before this check must not end it.
      stop_requested.store(false);
      result = run_check(app, dir, quick);
    }
  }
  sync_running.store(false);
  return result;
}

}  // namespace kovalt

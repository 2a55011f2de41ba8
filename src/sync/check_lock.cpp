#include "sync/check_lock.h"

#include "host/messages.h"
#include "platform/utf8_path.h"
#include "sync/sync_messages.h"

namespace kovalt {

CheckLock take_check_lock(const std::filesystem::path& folder) {
  auto lock = std::make_unique<platform::FileLock>(folder / kCheckLockFile);
  switch (lock->state()) {
    case platform::FileLock::State::held: return lock;
    case platform::FileLock::State::unavailable: return nullptr;  // what then needs writing fails on its own
    case platform::FileLock::State::busy: return ErrorText{std::string(sync_messages::already_running)};
    case platform::FileLock::State::occupied:
      return ErrorText{with_argument(sync_messages::lock_place_taken, platform::utf8_of(folder / kCheckLockFile))};
    case platform::FileLock::State::failed: break;
  }
  return ErrorText{lock->error()};
}

}  // namespace kovalt

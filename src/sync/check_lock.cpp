/*
 * Both overloads create a FileLock on the lock file, one by path and one through an open folder.
 * They share one mapping from the lock's state to a CheckLock.
 */
#include "sync/check_lock.h"

#include "host/messages.h"
#include "host/mods.h"
#include "platform/utf8_path.h"
#include "sync/sync_messages.h"

namespace kovalt {

namespace {

CheckLock outcome(std::unique_ptr<platform::FileLock> lock, const std::filesystem::path& folder) {
  switch (lock->state()) {
    case platform::FileLock::State::held:
    // An unavailable lock goes back to the caller as a lock, so the caller can go on read-only.
    case platform::FileLock::State::unavailable: return lock;
    case platform::FileLock::State::busy: return ErrorText{std::string(sync_messages::already_running)};
    case platform::FileLock::State::occupied:
      return ErrorText{with_argument(sync_messages::lock_place_taken, platform::utf8_of(folder / kCheckLockFile))};
    case platform::FileLock::State::failed: break;
  }
  // A failed lock, or a state not listed above, reports the lock's own error text.
  return ErrorText{lock->error()};
}

}  // namespace

CheckLock take_check_lock(const std::filesystem::path& folder) {
  return outcome(std::make_unique<platform::FileLock>(folder / kCheckLockFile), folder);
}

CheckLock take_check_lock(const platform::FolderHandle& folder, const std::filesystem::path& folder_path) {
  return outcome(std::make_unique<platform::FileLock>(folder, kCheckLockFile), folder_path);
}

}  // namespace kovalt

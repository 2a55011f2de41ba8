#include "sync/check_lock.h"

#include "sync/sync_messages.h"

namespace kovalt {

std::variant<std::unique_ptr<platform::FileLock>, ErrorText> take_check_lock(const std::filesystem::path& folder) {
  auto lock = std::make_unique<platform::FileLock>(folder / kCheckLockFile);
  switch (lock->state()) {
    case platform::FileLock::State::held: return lock;
    case platform::FileLock::State::busy: return ErrorText{std::string(sync_messages::already_running)};
    case platform::FileLock::State::failed: break;
  }
  return ErrorText{lock->error()};
}

}  // namespace kovalt

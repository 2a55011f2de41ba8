// Where the lock's file is found; how it is opened and locked is each system's own (lock_in).
#include "platform/file_lock.h"

#include "platform/folder_handle.h"
#include "platform/utf8_path.h"

namespace kovalt::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  const auto folder = FolderHandle::open(file.has_parent_path() ? file.parent_path() : ".");
  if (folder) {
    lock_in(*folder, utf8_of(file.filename()));
  } else {  // no folder, or none that may be entered
    state_ = State::unavailable;
    error_ = folder.error();
  }
}

FileLock::FileLock(const FolderHandle& folder, std::string_view name) { lock_in(folder, name); }

}  // namespace kovalt::platform

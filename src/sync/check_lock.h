// The locks that keep a build check to itself, also against the check of another launcher process: one
// in the data folder (another launcher of the same user) and one in the build folder (another user's
// launcher, with a data folder of its own, on a shared Steam library).
#pragma once

#include "host/command_result.h"
#include "platform/file_lock.h"
#include "platform/folder_handle.h"

#include <filesystem>
#include <memory>
#include <variant>

namespace kovalt {

// The lock, held or, where none can be made, unavailable (its error() says why); "Проверка уже идёт" when
// another holds it; or the error that kept it from being taken, which names the path when something that is
// not the launcher's stands in the lock's place.
using CheckLock = std::variant<std::unique_ptr<platform::FileLock>, ErrorText>;

// The lock of the folder at the path.
CheckLock take_check_lock(const std::filesystem::path& folder);
// The lock of the open folder, whose path names it in texts.
CheckLock take_check_lock(const platform::FolderHandle& folder, const std::filesystem::path& folder_path);

}  // namespace kovalt

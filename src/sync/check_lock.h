// The locks that keep a build check to itself, also against the check of another launcher process: one
// in the data folder (another launcher of the same user) and one in the build folder (another user's
// launcher, with a data folder of its own, on a shared Steam library).
#pragma once

#include "host/command_result.h"
#include "host/mods.h"
#include "platform/file_lock.h"

#include <filesystem>
#include <memory>
#include <variant>

namespace kovalt {

using CheckLock = std::variant<std::unique_ptr<platform::FileLock>, ErrorText>;

// The held lock; no lock (null) where none can be made, since a folder that the player may read but not
// write can still be checked; "Проверка уже идёт" when another holds it; or the error that kept it from
// being taken, which names the path when something that is not the launcher's stands in the lock's place.
CheckLock take_check_lock(const std::filesystem::path& folder);

}  // namespace kovalt

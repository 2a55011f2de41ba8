// The locks that keep a build check to itself, also against the check of another launcher process: one
// in the data folder (another launcher of the same user) and one in the build folder (another user's
// launcher, with a data folder of its own, on a shared Steam library).
#pragma once

#include "host/command_result.h"
#include "platform/file_lock.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

namespace kovalt {

// The lock's file in the data folder, and directly in the build folder, where neither the cleanup (which
// visits mod folders only) nor the game start (which passes mod folders only) ever looks.
inline constexpr std::string_view kCheckLockFile = "sync.lock";

// The held lock, "Проверка уже идёт" when another holds it, or the error that kept it from being taken.
std::variant<std::unique_ptr<platform::FileLock>, ErrorText> take_check_lock(const std::filesystem::path& folder);

}  // namespace kovalt

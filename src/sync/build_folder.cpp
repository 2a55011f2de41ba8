/*
 * Opens the build folder below the game folder and takes the check lock through that handle. If
 * the game folder or the build folder cannot be opened, or the lock is not held, the check goes on
 * read-only and write_refusal says why. Only a foreign link or a lock refused by take_check_lock
 * ends the check.
 */
#include "sync/build_folder.h"

#include "host/messages.h"
#include "host/mods.h"
#include "platform/utf8_path.h"
#include "sync/check_lock.h"
#include "sync/sync_messages.h"

namespace kovalt {

std::string BuildFolder::path_text(std::string_view relative) const {
  // An empty relative names the build folder itself.
  return platform::utf8_of(relative.empty() ? path : path / platform::path_from_utf8(relative));
}

ErrorText BuildFolder::failure_at(std::string_view message, std::string_view relative, std::string_view reason) const {
  return ErrorText{with_argument(message, path_text(relative) + " (" + std::string(reason) + ")")};
}

std::variant<BuildFolder, ErrorText> open_build_folder(const std::filesystem::path& game_dir) {
  BuildFolder build{game_dir / kOwnModsFolder, std::nullopt, nullptr, std::nullopt};
  const auto lock_text = [&](std::string_view reason) {
    return build.failure_at(sync_messages::build_not_writable, kCheckLockFile, reason);
  };
  const auto game = platform::FolderHandle::open(game_dir);
  if (!game) {
    // Without a handle the refusal names the lock file's place, because that lock could not be
    // taken.
    build.write_refusal = lock_text(game.error());
    return build;
  }
  bool foreign_link = false;
  auto folder = game->open_own_folder(kOwnModsFolder, foreign_link);
  if (foreign_link) return ErrorText{with_argument(sync_messages::foreign_build_link, build.path_text({}))};
  if (!folder) {
    build.write_refusal = lock_text(folder.error());
    return build;
  }
  build.handle = std::move(*folder);
  auto lock = take_check_lock(*build.handle, build.path);
  if (auto* refused = std::get_if<ErrorText>(&lock)) return *refused;
  build.lock = std::move(std::get<std::unique_ptr<platform::FileLock>>(lock));
  // An unavailable lock stays in the result but still forbids writing.
  if (build.lock->state() != platform::FileLock::State::held) build.write_refusal = lock_text(build.lock->error());
  return build;
}

}  // namespace kovalt

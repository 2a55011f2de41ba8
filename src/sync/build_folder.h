// The build folder as one build check holds it: opened once, so that everything the check reads, writes and
// removes in it is reached through that one handle, and locked against the checks of other launchers that
// share the game folder.
#pragma once

#include "host/command_result.h"
#include "platform/file_lock.h"
#include "platform/folder_handle.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovalt {

struct BuildFolder {
  std::filesystem::path path;                    // <game>/!KovaltOrska, as texts name it
  std::optional<platform::FolderHandle> handle;  // none where it can be neither opened nor made
  std::unique_ptr<platform::FileLock> lock;      // held, or none
  // Why the check may not change anything in the folder: it holds no lock there. A game folder that the
  // player may read but not write can still be checked.
  std::optional<ErrorText> write_refusal;

  // The text of a place below the folder, given with "/" between its parts.
  std::string path_text(std::string_view relative) const;
  // The message, its "{}" the place's text followed by the system's reason in parentheses.
  ErrorText failure_at(std::string_view message, std::string_view relative, std::string_view reason) const;
  // The refusal when the check may not change the folder.
  std::optional<ErrorText> may_write() const { return write_refusal; }
};

// The build folder of the game folder, made when missing. A link in its place is followed only when it is the
// player's own (see FolderHandle::open_own_folder); another account's link refuses the check. So does a lock
// that another launcher holds, or something in the lock's place that is not the launcher's.
std::variant<BuildFolder, ErrorText> open_build_folder(const std::filesystem::path& game_dir);

}  // namespace kovalt

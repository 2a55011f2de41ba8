#include "platform/private_temp_dir.h"

#include "platform/file_entries.h"
#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kovalt::platform {

Result<std::filesystem::path> make_private_temp_dir(const std::string& prefix) {
  std::error_code error;
  const auto base = std::filesystem::temp_directory_path(error);
  if (error) return Failure{os_error_text(error.value())};
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 under a name nobody could have prepared.
  if (!mkdtemp(pattern.data())) return Failure{os_error_text(errno)};
  return std::filesystem::path(pattern);
}

// The temporary folder is shared with other accounts, who cannot rename or remove what is the user's in it
// (its sticky bit): only the user's own folders are removed.
void remove_private_temp_dirs(const std::string& prefix, std::chrono::seconds unused_for) {
  std::error_code error;
  const auto base = std::filesystem::temp_directory_path(error);
  if (error) return;
  const auto folder = FolderHandle::open(base);
  if (!folder) return;
  const auto entries = folder->entries();
  if (!entries) return;
  const std::time_t unused_since = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - unused_for);
  for (const auto& entry : *entries) {
    const auto path = base / path_from_utf8(entry.name);
    struct stat status {};
    if (entry.is_folder && entry.name.starts_with(prefix) && lstat(path.c_str(), &status) == 0 &&
        S_ISDIR(status.st_mode) && status.st_uid == geteuid() && status.st_mtime <= unused_since)
      (void)remove_tree(path);  // what is still in use goes next time
  }
}

}  // namespace kovalt::platform

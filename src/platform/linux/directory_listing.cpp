/*
 * Lists a folder by path, leaving out "." and "..", and marks an entry a folder only when its own
 * type says so.
 */
#include "platform/directory_listing.h"

#include "platform/os_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kovalt::platform {

Result<std::vector<DirectoryEntry>> list_directory(const std::filesystem::path& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return Failure{os_error_text(errno)};
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {  // some file systems do not say: ask without following links
      struct stat st {};
      // An entry that cannot be stat'ed, gone meanwhile say, is left out.
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // Since links are not followed, a link to a folder counts as no folder.
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    entries.push_back({entry->d_name, type == DT_DIR});
  }
  closedir(dir);
  return entries;
}

}  // namespace kovalt::platform

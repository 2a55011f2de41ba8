#include "platform/file_metadata.h"

#include "platform/folder_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalt::platform {

namespace {

std::optional<FileMetadata> metadata_at(int folder_fd, const char* path, int flags) {
  struct stat st {};
  if (fstatat(folder_fd, path, &st, flags) != 0 || S_ISLNK(st.st_mode)) return std::nullopt;
  FileMetadata meta;
  meta.is_file = S_ISREG(st.st_mode);
  meta.is_directory = S_ISDIR(st.st_mode);
  meta.size = static_cast<std::uint64_t>(st.st_size);
  meta.modified_unix_secs = st.st_mtim.tv_sec;
  return meta;
}

}  // namespace

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) {
  return metadata_at(AT_FDCWD, path.c_str(), 0);
}

namespace folder_handles {

NativeHandle open_folder(const std::filesystem::path& folder) {
  return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

NativeHandle open_subfolder(NativeHandle folder, const std::string& name) {
  // A handle only to look below, which needs no right to list the folder.
  return openat(static_cast<int>(folder), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::optional<FileMetadata> entry_metadata(NativeHandle folder, const std::string& name) {
  return metadata_at(static_cast<int>(folder), name.c_str(), AT_SYMLINK_NOFOLLOW);
}

void close_folder(NativeHandle folder) { close(static_cast<int>(folder)); }

}  // namespace folder_handles

}  // namespace kovalt::platform

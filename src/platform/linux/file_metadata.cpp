#include "platform/file_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalt::platform {

namespace {

std::optional<FileMetadata> metadata_at(int folder_fd, const char* path) {
  struct stat st {};
  if (fstatat(folder_fd, path, &st, 0) != 0) return std::nullopt;
  FileMetadata meta;
  meta.is_file = S_ISREG(st.st_mode);
  meta.is_directory = S_ISDIR(st.st_mode);
  meta.size = static_cast<std::uint64_t>(st.st_size);
  meta.modified_unix_secs = st.st_mtim.tv_sec;
  return meta;
}

}  // namespace

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) { return metadata_at(AT_FDCWD, path.c_str()); }

OpenFolder::OpenFolder(const std::filesystem::path& folder)
    : handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OpenFolder::~OpenFolder() {
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
}

std::optional<FileMetadata> OpenFolder::file_metadata(const std::string& relative) const {
  if (handle_ == kNoHandle) return std::nullopt;
  return metadata_at(static_cast<int>(handle_), relative.c_str());
}

}  // namespace kovalt::platform

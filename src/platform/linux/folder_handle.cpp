#include "platform/folder_handle.h"

#include "platform/file_stream.h"
#include "platform/linux/open_retrying.h"
#include "platform/linux/stat_metadata.h"
#include "platform/os_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kovalt::platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

Failure failure(int code) { return Failure{os_error_text(code)}; }

// One name of this folder, never a path that would walk on from it.
bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), kFolderFlags);
  if (fd < 0) return failure(errno);
  return FolderHandle(fd);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

FolderHandle::~FolderHandle() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

Result<std::vector<DirectoryEntry>> FolderHandle::entries() const {
  // A listing of its own, from the start, whatever was listed through this handle before.
  const int fd = ::openat(static_cast<int>(handle_), ".", kFolderFlags);
  if (fd < 0) return failure(errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return failure(error);
  }
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {  // some file systems do not say: ask without following links
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    entries.push_back({entry->d_name, type == DT_DIR, 0});
  }
  ::closedir(dir);
  return entries;
}

Result<FolderHandle> FolderHandle::open_folder(std::string_view name) const {
  if (!is_single_name(name)) return failure(EINVAL);
  const int fd = ::openat(static_cast<int>(handle_), std::string(name).c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd < 0) return failure(errno);
  return FolderHandle(fd);
}

Result<FolderHandle> FolderHandle::open_folder(const DirectoryEntry& entry) const { return open_folder(entry.name); }

Result<void> FolderHandle::remove(const DirectoryEntry& entry) const {
  if (!is_single_name(entry.name)) return failure(EINVAL);
  // unlinkat never follows a link, and removes no folder without AT_REMOVEDIR, nor anything else with it.
  if (::unlinkat(static_cast<int>(handle_), entry.name.c_str(), entry.is_folder ? AT_REMOVEDIR : 0) == 0 ||
      errno == ENOENT)
    return {};
  return failure(errno);
}

std::optional<FileIdentity> FolderHandle::identity(std::string_view name) const {
  struct stat info {};
  if (!is_single_name(name) ||
      ::fstatat(static_cast<int>(handle_), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileMetadata> FolderHandle::metadata(std::string_view name) const {
  struct stat info {};
  if (!is_single_name(name) ||
      ::fstatat(static_cast<int>(handle_), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISLNK(info.st_mode))
    return std::nullopt;
  return metadata_of(info);
}

Result<FileStream> FolderHandle::open_file(std::string_view name) const {
  if (!is_single_name(name)) return failure(EINVAL);
  const int fd = open_retrying(static_cast<int>(handle_), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  return FileStream::reading(fd);
}

}  // namespace kovalt::platform

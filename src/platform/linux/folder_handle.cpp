#include "platform/folder_handle.h"

#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/linux/regular_file_open.h"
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
// A folder that may be passed through but not read is held by its place alone: names below it can still be
// opened, made, moved and removed through it, while a listing fails.
constexpr int kPassOnlyFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
// Making a folder or a link again when another account keeps putting something else in its place: it gives
// up after this many rounds.
constexpr int kPlaceAttempts = 3;

Failure failure(int code) { return Failure{os_error_text(code)}; }

// One name of this folder, never a path that would walk on from it.
bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Opens a folder, held by its place alone when it may not be read.
Result<int> open_folder_at(int parent, const char* name, int extra_flags) {
  int fd = ::openat(parent, name, kFolderFlags | extra_flags);
  if (fd < 0 && errno == EACCES) fd = ::openat(parent, name, kPassOnlyFolderFlags | extra_flags);
  if (fd < 0) return failure(errno);
  return fd;
}

std::optional<struct stat> status_of(int fd, const char* name) {
  struct stat info {};
  if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

// Whether the player or the system made a link: another account cannot make one in their name.
bool is_own_link(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

}  // namespace

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  const auto fd = open_folder_at(AT_FDCWD, folder.c_str(), 0);
  if (!fd) return Failure{fd.error()};
  return FolderHandle(*fd);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

FolderHandle::~FolderHandle() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

std::optional<FileMetadata> FolderHandle::metadata() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return metadata_of(info);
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
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {  // some file systems do not say: ask without following links
      const auto info = status_of(fd, entry->d_name);
      if (!info) continue;
      type = S_ISDIR(info->st_mode) ? DT_DIR : DT_REG;
    }
    entries.push_back({entry->d_name, type == DT_DIR, 0});
    errno = 0;
  }
  // A listing that broke off is no listing: what it left out would pass for absent.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return failure(error);
  return entries;
}

Result<FolderHandle> FolderHandle::open_folder(std::string_view name) const {
  if (!is_single_name(name)) return failure(EINVAL);
  const auto fd = open_folder_at(static_cast<int>(handle_), std::string(name).c_str(), O_NOFOLLOW);
  if (!fd) return Failure{fd.error()};
  return FolderHandle(*fd);
}

Result<FolderHandle> FolderHandle::open_folder(const DirectoryEntry& entry) const { return open_folder(entry.name); }

Result<FolderHandle> FolderHandle::open_parent(const FileIdentity& expected) const {
  const auto fd = open_folder_at(static_cast<int>(handle_), "..", 0);
  if (!fd) return Failure{fd.error()};
  FolderHandle parent(*fd);
  const auto meta = parent.metadata();
  // This folder was moved below another one meanwhile: going on there would walk somebody else's folders.
  if (!meta || meta->identity != expected) return failure(ESTALE);
  return parent;
}

Result<FolderHandle> FolderHandle::make_folder(std::string_view name) const {
  if (!is_single_name(name)) return failure(EINVAL);
  const std::string text(name);
  const int fd = static_cast<int>(handle_);
  for (int attempt = 0;; ++attempt) {
    if (::mkdirat(fd, text.c_str(), 0777) != 0 && errno != EEXIST) return failure(errno);
    auto folder = open_folder(name);
    if (folder) return folder;
    const auto info = status_of(fd, text.c_str());
    if (!info || !S_ISLNK(info->st_mode) || attempt + 1 == kPlaceAttempts) return folder;
    // A link goes as itself; what it leads to stays.
    if (::unlinkat(fd, text.c_str(), 0) != 0 && errno != ENOENT) return failure(errno);
  }
}

Result<FolderHandle> FolderHandle::open_own_folder(std::string_view name, bool& foreign_link) const {
  foreign_link = false;
  if (!is_single_name(name)) return failure(EINVAL);
  const std::string text(name);
  const int fd = static_cast<int>(handle_);
  // Where the player may not make it, a folder that is there already still serves.
  if (::mkdirat(fd, text.c_str(), 0777) != 0 && errno != EEXIST && errno != EACCES && errno != EPERM && errno != EROFS)
    return failure(errno);
  // The entry itself, a link included: what is judged is what is then opened.
  const int place = ::openat(fd, text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (place < 0) return failure(errno);
  const FolderHandle held(place);
  struct stat info {};
  if (::fstat(place, &info) != 0) return failure(errno);
  if (S_ISDIR(info.st_mode)) {
    auto readable = open_folder_at(place, ".", 0);
    if (!readable) return Failure{readable.error()};
    return FolderHandle(*readable);
  }
  if (!S_ISLNK(info.st_mode)) return failure(ENOTDIR);
  if (!is_own_link(info)) {
    foreign_link = true;
    return failure(EPERM);
  }
  // A link's target never changes: the one read through the held link is the one the player made.
  std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
  const ssize_t length = ::readlinkat(place, "", target.data(), target.size());
  if (length < 0) return failure(errno);
  if (static_cast<std::size_t>(length) >= target.size()) return failure(ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  const auto opened = open_folder_at(fd, target.c_str(), 0);
  if (!opened) return Failure{opened.error()};
  return FolderHandle(*opened);
}

Result<void> FolderHandle::remove(const DirectoryEntry& entry) const {
  if (!is_single_name(entry.name)) return failure(EINVAL);
  // unlinkat never follows a link, and removes no folder without AT_REMOVEDIR, nor anything else with it.
  if (::unlinkat(static_cast<int>(handle_), entry.name.c_str(), entry.is_folder ? AT_REMOVEDIR : 0) == 0 ||
      errno == ENOENT)
    return {};
  return failure(errno);
}

Result<FilePlace> FolderHandle::clear_for_file(std::string_view name) const {
  if (!is_single_name(name)) return failure(EINVAL);
  const std::string text(name);
  const int fd = static_cast<int>(handle_);
  const auto info = status_of(fd, text.c_str());
  if (!info) {
    if (errno == ENOENT) return FilePlace::clear;
    return failure(errno);
  }
  if (S_ISREG(info->st_mode)) return FilePlace::clear;
  const bool folder = S_ISDIR(info->st_mode);
  if (::unlinkat(fd, text.c_str(), folder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) return FilePlace::clear;
  if (folder && (errno == ENOTEMPTY || errno == EEXIST)) return FilePlace::occupied;
  return failure(errno);
}

std::optional<FileIdentity> FolderHandle::identity(std::string_view name) const {
  if (!is_single_name(name)) return std::nullopt;
  const auto info = status_of(static_cast<int>(handle_), std::string(name).c_str());
  if (!info) return std::nullopt;
  return metadata_of(*info).identity;
}

std::optional<FileMetadata> FolderHandle::metadata(std::string_view name) const {
  if (!is_single_name(name)) return std::nullopt;
  const auto info = status_of(static_cast<int>(handle_), std::string(name).c_str());
  if (!info || S_ISLNK(info->st_mode)) return std::nullopt;
  return metadata_of(*info);
}

Result<FileStream> FolderHandle::open_file(std::string_view name) const {
  return open_file(name, FileStream::Mode::read);
}

Result<FileStream> FolderHandle::open_file(std::string_view name, FileStream::Mode mode) const {
  if (!is_single_name(name)) return failure(EINVAL);
  // Read too: a link in the name's place is refused, whatever it leads to.
  const auto fd =
      open_regular_file(static_cast<int>(handle_), std::string(name).c_str(), open_flags(mode) | O_NOFOLLOW);
  if (!fd) return Failure{fd.error()};
  return FileStream::opened_as(*fd, name);
}

}  // namespace kovalt::platform

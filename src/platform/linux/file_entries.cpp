/*
 * Wraps std::filesystem calls, turning their error codes into the system's error text; is_link
 * uses lstat, so the link itself is judged.
 */
#include "platform/file_entries.h"

#include "platform/os_error.h"

#include <sys/stat.h>

namespace kovalt::platform {

namespace {

Result<void> outcome(const std::error_code& error) {
  if (error) return Failure{os_error_text(error)};
  return {};
}

}  // namespace

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result<void> remove_entry(const std::filesystem::path& path) {
  std::error_code error;
  // Removing a missing path sets no error code, so it counts as success.
  std::filesystem::remove(path, error);
  return outcome(error);
}

Result<void> create_folder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  return outcome(error);
}

Result<void> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  // Folders that already exist along the path are no failure.
  std::filesystem::create_directories(path, error);
  return outcome(error);
}

}  // namespace kovalt::platform

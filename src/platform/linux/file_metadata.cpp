#include "platform/file_metadata.h"

#include <sys/stat.h>

namespace kovalt::platform {

std::optional<FileMetadata> file_metadata(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  FileMetadata meta;
  meta.is_file = S_ISREG(st.st_mode);
  meta.is_directory = S_ISDIR(st.st_mode);
  meta.size = static_cast<std::uint64_t>(st.st_size);
  meta.modified_unix_secs = st.st_mtim.tv_sec;
  return meta;
}

}  // namespace kovalt::platform

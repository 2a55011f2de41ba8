#include "platform/private_temp_dir.h"

#include "platform/os_error.h"

#include <cerrno>
#include <cstdlib>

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

}  // namespace kovalt::platform

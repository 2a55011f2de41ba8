/*
 * Reads the /proc/self/exe link, which the kernel points at the running program's file.
 */
#include "platform/executable_path.h"

#include "platform/os_error.h"

namespace kovalt::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Failure{os_error_text(error.value())};
  return path;
}

}  // namespace kovalt::platform

/*
 * rename replaces an existing target in one step, so a reader sees the old or the new file.
 */
#include "platform/file_replace.h"

#include "platform/os_error.h"

#include <cerrno>
#include <cstdio>

namespace kovalt::platform {

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return Failure{os_error_text(errno)};
  return {};
}

}  // namespace kovalt::platform

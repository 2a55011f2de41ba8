/*
 * Moves a file over another path, replacing what stands there, and returns the system's error text
 * when the move still fails after the held-file retry helper gives up.
 */
#include "platform/file_replace.h"

#include "platform/os_error.h"
#include "platform/windows/held_file_retry.h"
#include "platform/windows/long_path.h"

#include <windows.h>

namespace kovalt::platform {

Result<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto source = long_path(from);
  if (!source) return Failure{source.error()};
  const auto target = long_path(to);
  if (!target) return Failure{target.error()};
  // The helper gets the move and a probe of the target's attributes; it returns zero on success,
  // otherwise the error code.
  const DWORD error = windows::move_retrying_while_held(
      [&] { return MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; },
      [&] { return GetFileAttributesW(target->c_str()); });
  if (error != 0) return Failure{os_error_text(static_cast<int>(error))};
  return {};
}

}  // namespace kovalt::platform

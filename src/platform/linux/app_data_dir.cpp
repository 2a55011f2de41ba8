#include "platform/app_data_dir.h"

#include <cstdlib>

namespace kovalt::platform {

std::optional<std::filesystem::path> app_data_dir_from_environment() {
  // The XDG base-directory rule: $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

// The environment is where this system keeps the answer.
std::optional<std::filesystem::path> user_app_data_dir() { return app_data_dir_from_environment(); }

}  // namespace kovalt::platform

#include "platform/app_data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kovalt::platform {

namespace {

// Enough for any account entry the system keeps; a larger one is taken for a fault.
constexpr std::size_t kMaxAccountEntry = 1 << 20;

// The home folder of the account the process acts for, from the system's account database; nothing when
// the account has no entry there or its home folder is no absolute path.
std::optional<std::filesystem::path> account_home() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < kMaxAccountEntry)
    buffer.resize(buffer.size() * 2);
  if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir_from_environment() {
  // The XDG base-directory rule: $XDG_DATA_HOME when set to an absolute path, else ~/.local/share. A HOME
  // that is unset, empty or relative would put the player's files below the working folder: the account's
  // own home folder stands in for it.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  std::optional<std::filesystem::path> home;
  if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/')
    home = std::filesystem::path(variable);
  else
    home = account_home();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

// The environment, with the account database behind it, is where this system keeps the answer.
std::optional<std::filesystem::path> user_app_data_dir() { return app_data_dir_from_environment(); }

}  // namespace kovalt::platform

#include "host/steam.h"

#include "host/file_tests.h"
#include "host/unicode_text.h"
#include "platform/process_list.h"
#include "platform/process_start.h"
#include "platform/registry.h"

#include <algorithm>

namespace kovalt {

namespace {

using platform::RegistryHive;

}  // namespace

std::optional<std::filesystem::path> steam_dir() {
  // The path Steam writes for the current user first, then the machine-wide installation entries.
  if (auto path = platform::registry_string(RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath")) {
    std::filesystem::path folder = std::filesystem::path(*path).make_preferred();
    if (is_folder(folder)) return folder;
  }
  for (const char* key : {"SOFTWARE\\WOW6432Node\\Valve\\Steam", "SOFTWARE\\Valve\\Steam"}) {
    auto path = platform::registry_string(RegistryHive::local_machine, key, "InstallPath");
    if (path && is_folder(*path)) return std::filesystem::path(*path);
  }
  return std::nullopt;
}

bool is_process_running(std::string_view exe_name) {
  const std::string wanted = lower_case(exe_name);
  const auto names = platform::running_process_names();
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return lower_case(name) == wanted; });
}

void start_steam_client() {
  if (const auto folder = steam_dir()) platform::start_detached(*folder / kSteamExe, {}, std::nullopt);
}

std::optional<std::uint32_t> steam_active_user() {
  return platform::registry_dword(RegistryHive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser");
}

}  // namespace kovalt

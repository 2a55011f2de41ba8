#include "host/steam.h"

#include "host/file_tests.h"
#include "platform/process_list.h"
#include "platform/process_start.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"

namespace kovalt {

namespace {

using platform::RegistryHive;

}  // namespace

std::optional<std::filesystem::path> steam_dir() {
  // The path Steam writes for the current user first, then the machine-wide installation entries.
  if (auto path = platform::registry_string(RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath")) {
    auto folder = platform::path_from_utf8(*path).make_preferred();
    if (is_folder(folder)) return folder;
  }
  for (const char* key : {"SOFTWARE\\WOW6432Node\\Valve\\Steam", "SOFTWARE\\Valve\\Steam"}) {
    auto path = platform::registry_string(RegistryHive::local_machine, key, "InstallPath");
    if (!path) continue;
    auto folder = platform::path_from_utf8(*path);
    if (is_folder(folder)) return folder;
  }
  return std::nullopt;
}

bool is_process_running(std::string_view exe_name) { return platform::is_process_running(exe_name); }

void start_steam_client() {
  // Whether Steam started shows in the next look at the running programs, not here.
  if (const auto folder = steam_dir()) static_cast<void>(platform::start_detached(*folder / kSteamExe, {}, std::nullopt));
}

std::optional<std::uint32_t> steam_active_user() {
  return platform::registry_dword(RegistryHive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser");
}

}  // namespace kovalt

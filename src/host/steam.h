// The Steam client and the game on the player's machine: their fixed names and where Steam lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kovalt {

inline constexpr std::string_view kGameAppId = "221100";
inline constexpr std::string_view kGameExe = "DayZ_x64.exe";         // marks a game folder
inline constexpr std::string_view kGameStarterExe = "DayZ_BE.exe";   // starts the game with its anti-cheat
inline constexpr std::string_view kSteamExe = "steam.exe";           // in the Steam folder

// The Steam client's folder, or nothing when Steam is not installed.
std::optional<std::filesystem::path> steam_dir();

// Whether a process of this executable name runs now (case ignored). False when the system cannot say.
bool is_process_running(std::string_view exe_name);

// Starts the Steam client from steam_dir() without waiting for it; nothing happens when there is no Steam
// folder or the start fails.
void start_steam_client();

// The Steam account id of the logged-in client; nothing when Steam does not say (0 means nobody).
std::optional<std::uint32_t> steam_active_user();

}  // namespace kovalt

// The mods the game is started with and where each one's folder is.
#pragma once

#include "host/server_config.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kovalt {

inline constexpr std::string_view kOwnModsFolder = "!KovaltOrska";    // the build's own mods, in the game folder
inline constexpr std::string_view kWorkshopModsFolder = "!Workshop";  // Workshop mods copied into the game folder
inline constexpr std::string_view kAddonsFolder = "addons";           // a mod is present when this is a folder
// The build check's lock, in the data folder and directly in the build folder, where neither the cleanup
// (which visits mod folders only) nor the game start (which passes mod folders only) ever looks; no mod
// folder may have its name.
inline constexpr std::string_view kCheckLockFile = "sync.lock";

// The configured mods, then every "@" top folder of the manifest's file paths that no configured mod names
// (case ignored), in the order the manifest first names them; a top folder that is no plain folder name
// is no mod.
std::vector<ModRef> effective_mods(const std::vector<ModRef>& mods, const std::vector<std::string_view>& file_paths);
// The same for a manifest document, which may be any JSON value.
std::vector<ModRef> effective_mods(const std::vector<ModRef>& mods, const nlohmann::json& manifest);

// Where a mod's folder is for the game folder `game`; whether it exists is not looked at.
std::filesystem::path mod_dir(const std::filesystem::path& game, const ModRef& mod);

// The game's Workshop content in the Steam library that holds the game folder: the game folder's
// grandparent joined with workshop/content/221100; nothing when the game folder has no grandparent.
std::optional<std::filesystem::path> workshop_content_dir(const std::filesystem::path& game);

}  // namespace kovalt

// The launcher's own data folder: settings, the cached manifest, the hash cache, the last command line.
#pragma once

#include <filesystem>
#include <optional>

namespace kovalt {

// The folder as the system names it for the player's account, created with its parents when missing (a
// failure is left for the caller's own file operation to report); nothing when the system names none. The
// launcher does not start without one: the working folder is no place for the player's files.
std::optional<std::filesystem::path> find_data_dir();

// The folder of find_data_dir. Should the system name none later, the one it named last, where a file
// operation then fails rather than land in the working folder. Throws when it never named one.
std::filesystem::path data_dir();

}  // namespace kovalt

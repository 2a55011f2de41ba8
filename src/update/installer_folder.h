// Where a downloaded installer waits for its start: a private folder of its own under the temporary
// folder. The installer outlives the launcher that made the folder, so a later start of the launcher
// removes it, once no installer can still be reading it.
#pragma once

#include <chrono>

namespace kovalt {

inline constexpr const char* kInstallerFolderPrefix = "kovalt-update-";
// The system's package installer may hold a downloaded package for as long as its window stays open, and
// the player may start the launcher again meanwhile: only folders that nothing has changed for this long
// are done with.
inline constexpr std::chrono::hours kInstallerFolderKeptFor{24};

}  // namespace kovalt

// Where a downloaded installer waits for its start: a private folder of its own under the temporary
// folder. The installer outlives the launcher that made the folder, so a later start of the launcher
// removes it.
#pragma once

namespace kovalt {

inline constexpr const char* kInstallerFolderPrefix = "kovalt-update-";

}  // namespace kovalt

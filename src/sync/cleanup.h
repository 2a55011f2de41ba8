// The end of a completed build check: stray files of the build's own mods are deleted, the final event
// is sent and the reply is built.
#pragma once

#include "sync/build_check.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kovalt {

// Deletes every file in the folders of the mods that own manifest files which is none of the manifest's
// files, as the file system tells files apart (on Windows a file in other letter case is the listed one, on
// Linux another). Partial files are kept for a later resume; folders are never deleted. Each mod folder is
// walked and cleaned through the handles of its open folders, never through a link, so that a folder that
// another account swaps for a link meanwhile leads nowhere outside the build folder. A stray that cannot be
// removed, a folder that cannot be walked to its end, or a check that may not change the build folder where a
// stray is found, ends the check with a text that names the place: the game would load what stays.
std::optional<ErrorText> remove_stray_files(const BuildCheck& check);

// Cleans up, sends the final event and gives the reply of the completed check.
CommandResult finish_check(BuildCheck& check, const std::vector<std::string>& missing);

}  // namespace kovalt

// What may name a mod's folder.
#pragma once

#include <string_view>

namespace kovalt {

// One plain folder name of the build folder that every system holds as written (portable_name.h): never
// the build folder itself, its parent or a path below it (the build check lists and cleans the folder by this
// name), no control character (a NUL would cut the game's command line short); and no ";", which separates
// the folders of the game's -mod argument; nor, in any letter case, a name that the launcher keeps for
// itself in the build folder.
bool is_mod_folder_name(std::string_view dir);

}  // namespace kovalt

// The launcher's own data folder: settings, the cached manifest, the hash cache, the last command line.
#pragma once

#include <filesystem>

namespace kovalt {

// The folder, created with its parents when missing (a failure is left for the caller's own file
// operation to report); "." when the system names no data folder.
std::filesystem::path data_dir();

}  // namespace kovalt

// A chain of folders one inside the other, deeper than any path the system takes whole, with a file at its
// bottom: made on the Linux side through each folder's handle, on both systems (wine's own calls look at every
// folder on a handle's whole path, and slow down with every level).
#pragma once

#include <filesystem>
#include <string>

namespace kovalt::test {

// Makes `depth` folders named "d" below `top` (which must exist) and the file `file` in the deepest one.
void make_folder_chain(const std::filesystem::path& top, int depth, const std::string& file);

// Whether the chain below `top` is still there to the file at its bottom.
bool folder_chain_holds(const std::filesystem::path& top, int depth, const std::string& file);

}  // namespace kovalt::test

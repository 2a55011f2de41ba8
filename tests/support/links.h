// Symbolic links made for a test. The C++ library of the Windows build makes none, so there the system is
// asked; wine claims success without making one, so the link is looked for afterwards. False when no link
// could be made: a test then skips what needs one.
#pragma once

#include <filesystem>

namespace kovalt::test {

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace kovalt::test

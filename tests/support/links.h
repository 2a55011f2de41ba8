// Symbolic links made for a test. The C++ library of the Windows build makes none, so there the system is
// asked; wine claims success without making one, but shows a Linux link to a folder as a junction-like
// reparse point (a folder and a reparse point at once), so such a link is made on the Linux side instead.
// A Linux link to a file shows as the file itself there: no file link can be made under wine. False when no
// link could be made: a test then skips what needs one.
#pragma once

#include <filesystem>

namespace kovalt::test {

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Whether the system opens a link as itself when asked to, so that it can be removed without touching what
// it leads to. Wine opens what a link leads to even then; the launcher refuses such a link instead.
bool links_open_as_themselves();

}  // namespace kovalt::test

// Things that are no regular files, made where the launcher expects a file: a pipe (which a plain open waits
// on for good), a socket, a device. They are made, looked for and removed on the Linux side on both systems:
// wine makes none of them, shows them to the Windows programs incompletely (a pipe's attributes cannot be
// read) and cannot remove them, while real Windows keeps none of them in a folder.
#pragma once

#include <filesystem>

namespace kovalt::test {

enum class NonFile { pipe, socket, device };

inline constexpr NonFile kNonFiles[] = {NonFile::pipe, NonFile::socket, NonFile::device};

const char* name_of(NonFile kind);

// Makes one at the path (its folder must exist); throws when it cannot.
void make_non_file(NonFile kind, const std::filesystem::path& path);

// Whether anything is at the path itself, and its removal (of a link or file as itself, of a folder with all
// it holds); both as Linux sees it.
bool is_there(const std::filesystem::path& path);
void remove_place(const std::filesystem::path& path);

}  // namespace kovalt::test

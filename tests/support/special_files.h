// Things that are no regular files, made where the launcher expects a file: a pipe (which a plain open waits
// on for good), a socket, a device. They are made on the Linux side on both systems: wine makes none of them,
// and shows those it meets in its folders to the Windows programs.
#pragma once

#include <filesystem>

namespace kovalt::test {

enum class SpecialFile { pipe, socket, device };

inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::pipe, SpecialFile::socket, SpecialFile::device};

const char* name_of(SpecialFile kind);

// Makes one at the path (its folder must exist), in place of one that an earlier case left there; throws when
// it cannot.
void make_special_file(SpecialFile kind, const std::filesystem::path& path);

// Whether the system removes or replaces any of them: wine does not, by any call (Windows keeps none in its
// folders).
bool special_files_can_go();

// Whether anything is at the path itself, a link not followed. Wine cannot examine a pipe, a socket or a device
// by its name, so there the Linux side looks.
bool is_there(const std::filesystem::path& path);

}  // namespace kovalt::test

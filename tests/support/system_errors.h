// The system's codes of the failures that tests provoke, so that a test compares with the text that the
// platform layer makes for the code on either system.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kovalt::test::system_errors {

#ifdef _WIN32
inline constexpr int kMissingFile = ERROR_FILE_NOT_FOUND;
inline constexpr int kMissingFolderOnTheWay = ERROR_PATH_NOT_FOUND;
inline constexpr int kFileOnTheWay = ERROR_PATH_NOT_FOUND;  // a file where a folder of the path should be
inline constexpr int kFolderInTheWay = ERROR_ACCESS_DENIED;  // a file written or moved where a folder is
#else
inline constexpr int kMissingFile = ENOENT;
inline constexpr int kMissingFolderOnTheWay = ENOENT;
inline constexpr int kFileOnTheWay = ENOTDIR;
inline constexpr int kFolderInTheWay = EISDIR;
#endif

}  // namespace kovalt::test::system_errors

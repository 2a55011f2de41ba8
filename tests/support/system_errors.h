// The system's codes of the failures that tests provoke, so that a test compares with the text that the
// platform layer makes for the code on either system.
#pragma once

#include "platform/os_error.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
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
inline constexpr int kTimedOut = WSAETIMEDOUT;
inline constexpr int kMessageTooLong = WSAEMSGSIZE;
// A UDP port without a server: Windows hears the refusal as a reset and refuses port 0 at the connect;
// wine drops the refusal and connects to port 0, so its receive times out.
inline const std::vector<int> kClosedPort = {WSAECONNRESET, kTimedOut};
inline const std::vector<int> kPortZero = {WSAEADDRNOTAVAIL, kTimedOut};
#else
inline constexpr int kMissingFile = ENOENT;
inline constexpr int kMissingFolderOnTheWay = ENOENT;
inline constexpr int kFileOnTheWay = ENOTDIR;
inline constexpr int kFolderInTheWay = EISDIR;
inline constexpr int kTimedOut = EAGAIN;
inline constexpr int kMessageTooLong = EMSGSIZE;
inline const std::vector<int> kClosedPort = {ECONNREFUSED};
inline const std::vector<int> kPortZero = {ECONNREFUSED};
#endif

// The platform's texts of the codes, for a failure that one system may report with either.
inline std::vector<std::string> os_error_texts(const std::vector<int>& codes) {
  std::vector<std::string> texts;
  for (const int code : codes) texts.push_back(platform::os_error_text(code));
  return texts;
}

}  // namespace kovalt::test::system_errors

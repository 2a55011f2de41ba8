#include "platform/windows/held_file_retry.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kovalt::platform::windows {

namespace {

bool held_for_a_moment(DWORD error, const std::function<DWORD()>& target_attributes) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  // Windows also answers a held target with "access denied", as it does a folder or a read-only file in the
  // target's place, which no wait changes.
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = target_attributes();
  return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

}  // namespace

DWORD move_retrying_while_held(const std::function<bool()>& move, const std::function<DWORD()>& target_attributes) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Short pauses: a hold that comes and goes (another launcher reading the file) lets a try through soon.
  auto pause = std::chrono::milliseconds(2);
  while (!move()) {
    const DWORD error = GetLastError();
    if (!held_for_a_moment(error, target_attributes) || std::chrono::steady_clock::now() + pause > give_up)
      return error;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace kovalt::platform::windows

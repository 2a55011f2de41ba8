// Sets the last-write time of a file or a folder for a test, through the system itself (the C runtime of
// Windows keeps whole seconds only, rounded towards 1970, and sets no folder's time).
#pragma once

#include <chrono>
#include <filesystem>

namespace kovalt::test {

void set_last_write(const std::filesystem::path& entry, std::chrono::sys_time<std::chrono::milliseconds> time);

}  // namespace kovalt::test

/*
 * Sets the last-write time of a file or folder through std::filesystem, converting the system time
 * to the file clock.
 */
#include "support/file_times.h"

namespace kovalt::test {

void set_last_write(const std::filesystem::path& entry, std::chrono::sys_time<std::chrono::milliseconds> time) {
  std::filesystem::last_write_time(entry, std::chrono::file_clock::from_sys(time));
}

}  // namespace kovalt::test

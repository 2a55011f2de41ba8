/*
 * Sets the last-write time through SetFileTime, so milliseconds are kept and folders work too.
 */
#include "support/file_times.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace kovalt::test {

void set_last_write(const std::filesystem::path& entry, std::chrono::sys_time<std::chrono::milliseconds> time) {
  // FILETIME counts 100-nanosecond steps since 1601, and one millisecond is 10000 steps; a time 1
  // ms after 1970 gives 116444736000010000.
  constexpr std::int64_t kStepsFrom1601To1970 = 116'444'736'000'000'000;
  const std::uint64_t steps =
      static_cast<std::uint64_t>(time.time_since_epoch().count() * 10'000 + kStepsFrom1601To1970);
  // FILETIME takes the low 32 bits first, then the high 32.
  const FILETIME written{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  // A folder opens only with the backup flag.
  const HANDLE opened =
      CreateFileW(entry.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // ASSERT_NE returns from this function on failure, so CloseHandle runs only on a handle that was
  // opened.
  ASSERT_NE(opened, INVALID_HANDLE_VALUE) << entry;
  EXPECT_TRUE(SetFileTime(opened, nullptr, nullptr, &written)) << entry;
  CloseHandle(opened);
}

}  // namespace kovalt::test

// Small services of the system: error texts, threads with a stack of their own, the running program.
#include "platform/executable_path.h"
#include "platform/os_error.h"
#include "platform/thread_with_stack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovalt {
namespace {

// The system's own message for the code, as it gives it.
std::string system_message(int code) {
#ifdef _WIN32
  wchar_t buffer[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0, buffer,
                 512, nullptr);
  std::wstring text(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
#else
  return std::strerror(code);
#endif
}

TEST(OsErrorText, TheSystemsMessageThenTheCode) {
#ifdef _WIN32
  const int codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, 10040, 10060};
#else
  const int codes[] = {ENOENT, EACCES, EMSGSIZE, ECONNREFUSED};
#endif
  for (const int code : codes)
    EXPECT_EQ(platform::os_error_text(code), system_message(code) + " (os error " + std::to_string(code) + ")");
}

TEST(RunOnThreadWithStack, TheFunctionHasTheWholeStackAndEndsBeforeTheCallReturns) {
  bool ran = false;
  const auto done = platform::run_on_thread_with_stack(16 << 20, [&] {
    // More than the default stack of a thread on either system.
    volatile char deep[12 << 20];
    deep[0] = 1;
    deep[sizeof deep - 1] = 2;
    ran = deep[0] + deep[sizeof deep - 1] == 3;
  });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_TRUE(ran);
}

TEST(ExecutablePath, IsThisTestProgram) {
  const auto path = platform::executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path->stem(), "platform_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

}  // namespace
}  // namespace kovalt

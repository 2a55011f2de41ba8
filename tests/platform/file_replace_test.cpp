// Moving a file over another, and the texts of the standard library's file errors.
#include "platform/file_replace.h"

#include "platform/os_error.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows/held_file_retry.h"

#include <windows.h>

#include <vector>
#endif

namespace kovalt {
namespace {

namespace fs = std::filesystem;
using namespace test::system_errors;

TEST(FileReplace, ReplacesTheTargetWholeOrFailsWithTheSystemsText) {
  test::TempDir dir;
  test::write_file(dir / "new", "new");
  test::write_file(dir / "target", "old");
  ASSERT_TRUE(platform::replace_file(dir / "new", dir / "target").ok());
  EXPECT_EQ(test::read_file(dir / "target"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));

  fs::create_directories(dir / "folder" / "inside");
  test::write_file(dir / "new", "new");
  const auto over_folder = platform::replace_file(dir / "new", dir / "folder");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_EQ(over_folder.error(), platform::os_error_text(kFolderInTheWay));
  EXPECT_EQ(test::read_file(dir / "new"), "new") << "the source stays";

  const auto missing = platform::replace_file(dir / "none", dir / "target");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), platform::os_error_text(kMissingFile));
}

#ifdef _WIN32
// A virus scanner or the indexer opens a fresh file for a moment without letting it be replaced.
HANDLE hold_without_delete_sharing(const fs::path& file) {
  return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The move that finds its file or target held tries again; here the scanner lets go once the first try met
// its hold, however long that took.
TEST(HeldFileRetry, AMoveThatFindsAFileHeldTriesAgainOnceTheHoldEnds) {
  test::TempDir dir;
  for (const char* held : {"target", "new"}) {
    SCOPED_TRACE(held);
    test::write_file(dir / "new", "new");
    test::write_file(dir / "target", "old");
    const HANDLE scanner = hold_without_delete_sharing(dir / held);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    std::vector<DWORD> tries;
    const auto target = (dir / "target").wstring();
    const DWORD error = platform::windows::move_retrying_while_held(
        [&] {
          if (MoveFileExW((dir / "new").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
          const DWORD failed = GetLastError();
          tries.push_back(failed);
          if (tries.size() == 1) CloseHandle(scanner);
          SetLastError(failed);
          return false;
        },
        [&] { return GetFileAttributesW(target.c_str()); });
    EXPECT_EQ(error, 0u);
    ASSERT_EQ(tries.size(), 1u) << "the first try met the hold, the second moved the file";
    EXPECT_TRUE(tries[0] == ERROR_ACCESS_DENIED || tries[0] == ERROR_SHARING_VIOLATION) << tries[0];
    EXPECT_EQ(test::read_file(dir / "target"), "new");
  }
}

TEST(FileReplace, AFileHeldForLongFailsWithTheSystemsText) {
  test::TempDir dir;
  test::write_file(dir / "new", "new");
  test::write_file(dir / "target", "old");
  const HANDLE holder = hold_without_delete_sharing(dir / "target");
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto moved = platform::replace_file(dir / "new", dir / "target");
  CloseHandle(holder);
  ASSERT_FALSE(moved.ok());
  EXPECT_TRUE(moved.error() == platform::os_error_text(ERROR_ACCESS_DENIED) ||
              moved.error() == platform::os_error_text(ERROR_SHARING_VIOLATION))
      << moved.error();
  EXPECT_EQ(test::read_file(dir / "target"), "old");
  EXPECT_EQ(test::read_file(dir / "new"), "new");
}

// Windows answers a move over a read-only target with "access denied", as it answers one over a target held
// open (wine replaces a read-only target, so the test gives the move Windows' answer). A read-only target
// refuses every try alike: it is not tried again for a second, which a save of the settings would spend on
// the window thread for every key the player types.
TEST(FileReplace, AReadOnlyTargetIsNotTriedAgain) {
  test::TempDir dir;
  test::write_file(dir / "target", "old");
  const std::wstring target = (dir / "target").wstring();
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only" : "held");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
    int tries = 0;
    const DWORD error = platform::windows::move_retrying_while_held(
        [&] {
          ++tries;
          SetLastError(ERROR_ACCESS_DENIED);
          return false;
        },
        [&] { return GetFileAttributesW(target.c_str()); });
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    if (read_only)
      EXPECT_EQ(tries, 1);
    else
      EXPECT_GT(tries, 1);
  }
}
#endif

// The C++ library of the Windows build reports some file errors as C library errno values; they are told
// as the system's own errors.
TEST(OsErrorText, StandardLibraryErrorsGiveTheSystemsText) {
  const std::pair<std::errc, int> cases[] = {
      {std::errc::is_a_directory, kFolderInTheWay},
      {std::errc::not_a_directory, kFileOnTheWay},
      {std::errc::no_such_file_or_directory, kMissingFile},
  };
  for (const auto& [generic, code] : cases)
    EXPECT_EQ(platform::os_error_text(std::make_error_code(generic)), platform::os_error_text(code));
  EXPECT_EQ(platform::os_error_text(std::error_code(kMissingFile, std::system_category())),
            platform::os_error_text(kMissingFile));

  test::TempDir dir;
  test::write_file(dir / "file", "");
  std::error_code error;
  fs::create_directories(dir / "file" / "sub", error);
  ASSERT_TRUE(error);
  EXPECT_EQ(platform::os_error_text(error), platform::os_error_text(kFileOnTheWay));
}

}  // namespace
}  // namespace kovalt

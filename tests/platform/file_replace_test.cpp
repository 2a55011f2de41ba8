// Moving a file over another, and the texts of the standard library's file errors.
#include "platform/file_replace.h"

#include "platform/os_error.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

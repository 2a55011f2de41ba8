// Starting another program: every argument arrives as one, in the working folder asked for.
#include "platform/process_start.h"

#include "platform/os_error.h"
#include "support/stand_in.h"
#include "platform/utf8_path.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

// what labels a case in failure messages; args is the exact list expected back.
struct ArgumentCase {
  const char* what;
  std::vector<std::string> args;
};

// The cases that the Windows command-line rules treat specially: spaces, quotes, backslashes before a
// quote or at the end, tabs and empty arguments.
const ArgumentCase kArgumentCases[] = {
    {"plain words", {"0", "1", "-exe", "DayZ_x64.exe", "-connect=127.0.0.1:2302:27016"}},
    {"a player name with spaces and Cyrillic", {"-name=Иван Петров"}},
    {"mod paths with spaces", {"-mod=C:\\Games\\Day Z\\!KovaltOrska\\@CF;C:\\Games\\Day Z\\!Workshop\\@Trader"}},
    {"quotes inside", {"-name=Ivan \"The Hammer\" Petrov", "\"", "a\"b"}},
    {"backslashes before quotes and at the end", {"a\\\"b", "a\\\\\"b", "C:\\Folder With Space\\", "end\\\\", "\\\\"}},
    {"tabs and empty arguments", {"", "tab\there", "", "x"}},
};

// Each case gets its own folder and record file, so a record left by an earlier case cannot pass
// for this one.
TEST(StartDetached, EveryArgumentArrivesWholeInTheWorkingFolder) {
  for (const auto& c : kArgumentCases) {
    test::TempDir dir;
    // A working folder name with a space and Cyrillic checks both quoting and encoding of the path
    // handed over.
    const fs::path working = dir.path() / platform::path_from_utf8("Рабочая папка");
    fs::create_directory(working);
    const fs::path record = dir / "record.txt";
    test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
    const auto started = platform::start_detached(test::stand_in_program(), c.args, working);
    ASSERT_TRUE(started.ok()) << c.what << ": " << started.error();
    const auto recorded = test::read_record(record);
    EXPECT_EQ(recorded.args, c.args) << c.what;
    // Compared with fs::equivalent rather than as text, so another spelling of the same folder
    // still passes.
    EXPECT_TRUE(fs::equivalent(platform::path_from_utf8(recorded.cwd), working)) << c.what << ": " << recorded.cwd;
  }
}

// With no working folder given, the child is expected to start in the test process's current
// folder.
TEST(StartDetached, WithoutAWorkingFolderTheLaunchersOwnIsKept) {
  test::TempDir dir;
  const fs::path record = dir / "record.txt";
  test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
  ASSERT_TRUE(platform::start_detached(test::stand_in_program(), {}, std::nullopt).ok());
  const auto cwd = test::read_record(record).cwd;
  EXPECT_TRUE(fs::equivalent(platform::path_from_utf8(cwd), fs::current_path())) << cwd;
}

// The error must be exactly the system's text for the not-found code, with nothing added around
// it.
TEST(StartDetached, AMissingProgramGivesTheSystemsText) {
  test::TempDir dir;
#ifdef _WIN32
  constexpr int kNotFound = 2;  // ERROR_FILE_NOT_FOUND
#else
  constexpr int kNotFound = ENOENT;
#endif
  const auto started = platform::start_detached(dir / "missing.exe", {}, std::nullopt);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), platform::os_error_text(kNotFound));
}

}  // namespace
}  // namespace kovalt

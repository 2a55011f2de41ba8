// Whether a program runs, asked by its executable's name.
#include "platform/process_list.h"

#include "platform/process_start.h"
#include "platform/utf8_path.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// tasklist is the system's: in these tests' wine prefix the stand-in is tasklist in the system folder, and
// answers in its place and records how it was asked.
class TasklistTest : public ::testing::Test {
 protected:
  // Writes the given text to answer.txt in the fixture's folder and points KOVALT_STAND_IN_ANSWER
  // at it for this call's scope, so each case gets its own answer without touching the rest of the
  // environment.
  bool running_by_answer(const std::string& answer, std::string_view name) {
    test::write_file(dir / "answer.txt", answer);
    test::ScopedEnv answering("KOVALT_STAND_IN_ANSWER", platform::utf8_of(dir / "answer.txt"));
    return platform::is_process_running(name);
  }

  // Each test in the fixture gets a fresh folder for its answer and record files.
  test::TempDir dir;
};

// No answer variable is set here, so the result is expected to be false; the point is only how the
// system program was called.
TEST_F(TasklistTest, IsAskedWithItsFiveArguments) {
  const auto record = dir / "record.txt";
  test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
  EXPECT_FALSE(platform::is_process_running("DayZ_x64.exe"));
  const auto recorded = test::read_record(record);
  // Filter by image name, no header row, CSV output: the name is passed as one argument, spaces
  // included.
  EXPECT_EQ(recorded.args, (std::vector<std::string>{"/FI", "IMAGENAME eq DayZ_x64.exe", "/NH", "/FO", "CSV"}));
  // The raw command line must carry the filter in quotes, or the system would split it into three
  // arguments.
  EXPECT_THAT(recorded.line.value_or(""), testing::HasSubstr("\"IMAGENAME eq DayZ_x64.exe\""))
      << "the argument with spaces is quoted";
}

// A name matches only as the whole first quoted CSV field, compared without case (Cyrillic
// included); other fields' bytes, the INFO line, a longer name and an empty answer never count.
TEST_F(TasklistTest, ANameCountsOnlyAsAQuotedFieldInAnyCase) {
  const struct {
    const char* answer;
    const char* name;
    bool running;
  } cases[] = {
      {"\"DayZ_x64.exe\",\"4242\",\"Console\",\"1\",\"80 000 K\"\r\n", "DayZ_x64.exe", true},
      {"\"DAYZ_X64.EXE\",\"4242\",\"Console\",\"1\",\"80 000 K\"\r\n", "DayZ_x64.exe", true},
      {"\"ИГРА.EXE\",\"7\",\"Console\",\"1\",\"1 K\"\r\n", "игра.exe", true},
      {"\"steam.exe\",\"\xFF\xFE\",\"Console\"\r\n", "Steam.exe", true},
      {"INFO: No tasks are running which match the specified criteria: DayZ_x64.exe\r\n", "DayZ_x64.exe", false},
      {"\"DayZ_x64.exe.bak\",\"1\"\r\n", "DayZ_x64.exe", false},
      {"", "steam.exe", false},
  };
  // The answer text is streamed on failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(running_by_answer(c.answer, c.name), c.running) << c.answer;
}

#else

// Polls up to 500 times at 20 ms, about ten seconds in all, and returns true as soon as the answer
// equals expected; false means it never did.
bool becomes_running(std::string_view name, bool expected) {
  for (int i = 0; i < 500; ++i) {
    if (platform::is_process_running(name) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// /proc names a process by its executable's file name: a held stand-in under a name of the test's own.
TEST(IsProcessRunning, FindsAHeldProgramByItsNameInAnyCaseUntilItEnds) {
  test::TempDir dir;
  // A name of the test's own, with Cyrillic and a .exe ending, so nothing else on the machine
  // matches it.
  const fs::path program = dir.path() / platform::path_from_utf8("KovaltProbe-Ж.exe");
  fs::copy_file(test::stand_in_program(), program);
  test::write_file(dir / "hold", "");
  // The child is started while this variable names an existing file; removing that file is what
  // the test relies on to let it end.
  test::ScopedEnv holding("KOVALT_STAND_IN_HOLD", platform::utf8_of(dir / "hold"));
  // Checked before starting, so a later true can only come from this start.
  ASSERT_FALSE(platform::is_process_running("KovaltProbe-Ж.exe"));
  ASSERT_TRUE(platform::start_detached(program, {}, std::nullopt).ok());
  // start_detached returns before the process may show up, so the lower-case query is polled
  // rather than asked once.
  EXPECT_TRUE(becomes_running("kovaltprobe-ж.exe", true));
  EXPECT_TRUE(platform::is_process_running("KOVALTPROBE-Ж.EXE"));
  // The name without .exe is only part of the file name and must not match.
  EXPECT_FALSE(platform::is_process_running("KovaltProbe-Ж")) << "a part of the name is no match";
  fs::remove(dir / "hold");
  EXPECT_TRUE(becomes_running("KovaltProbe-Ж.exe", false));
}

#endif

}  // namespace
}  // namespace kovalt

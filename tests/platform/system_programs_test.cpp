// The system's own programs that the launcher starts (tasklist, clip.exe): which file runs, and what it gets
// of the launcher. In these tests' wine prefix the stand-in is both programs in the system folder.
#ifdef _WIN32

#include "platform/clipboard.h"
#include "platform/executable_path.h"
#include "platform/process_list.h"
#include "platform/utf8_path.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <functional>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

std::wstring lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

fs::path system_folder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

class SystemProgramsTest : public ::testing::Test {
 protected:
  struct Program {
    const char* name;
    std::function<void()> run;
  };

  // Each program as the launcher starts it.
  std::vector<Program> programs() {
    return {{"tasklist.exe", [] { platform::is_process_running("DayZ_x64.exe"); }},
            {"clip.exe", [this] {
               test::ScopedEnv reading("KOVALT_STAND_IN_INPUT", "1");
               ASSERT_TRUE(platform::copy_to_clipboard(app, "12345").ok());
             }}};
  }

  test::StandInRecord run_recorded(const std::function<void()>& run) {
    const fs::path record = dir / ("record" + std::to_string(++runs_) + ".txt");
    test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
    run();
    return test::read_record(record);
  }

  test::TempDir dir;
  test::RecordingApp app;

 private:
  int runs_ = 0;
};

// The system looks for a bare program name in the program's own folder and the current folder first. The
// build puts stand-ins named tasklist.exe and clip.exe beside this test program; the test puts more in the
// current folder.
TEST_F(SystemProgramsTest, RunFromTheSystemFolderWhateverLiesInTheProgramsOrTheCurrentFolder) {
  const fs::path current = dir / "current";
  fs::create_directories(current);
  const auto own_folder = platform::executable_path().value().parent_path();
  for (const auto& program : programs()) {
    ASSERT_TRUE(fs::exists(own_folder / program.name)) << program.name;
    fs::copy_file(test::stand_in_program(), current / program.name);
  }
  const fs::path previous = fs::current_path();
  fs::current_path(current);
  for (const auto& program : programs()) {
    SCOPED_TRACE(program.name);
    EXPECT_EQ(lower(platform::path_from_utf8(run_recorded(program.run).program).wstring()),
              lower((system_folder() / program.name).wstring()));
  }
  fs::current_path(previous);
}

// Another child's pipe end, or any other handle that the launcher holds inheritable at the moment.
TEST_F(SystemProgramsTest, InheritTheirStandardHandlesAndNoOtherOfTheLaunchers) {
  const fs::path marker = dir / "marker";
  test::write_file(marker, "");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE held =
      CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  test::ScopedEnv asking("KOVALT_STAND_IN_HANDLE",
                         std::to_string(reinterpret_cast<std::uintptr_t>(held)) + "|" + platform::utf8_of(marker));

  // The stand-in sees the handle where a child is given every inheritable handle.
  const auto seen_by_any_child = run_recorded([] {
    std::wstring line = L"stand-in";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(test::stand_in_program().c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  });
  EXPECT_EQ(seen_by_any_child.handle.value_or("not recorded"), "inherited");

  for (const auto& program : programs()) {
    SCOPED_TRACE(program.name);
    EXPECT_EQ(run_recorded(program.run).handle.value_or("not recorded"), "absent");
  }
  CloseHandle(held);
}

}  // namespace
}  // namespace kovalt

#endif

// Linux programs that the tests use as real peers: nginx, the minisign tool, quakestat. The Windows build's
// tests run under wine, where a Linux program started from inside reports no exit code; there these calls go
// to the test runner on the Linux side (tests/support/wine_runner.py), which runs the programs for them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovalt::test {

struct ProgramResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs the program (looked up in PATH) to its end, its standard input empty. Throws when it cannot start.
ProgramResult run_linux_program(const std::vector<std::string>& argv);

// The path under which Linux programs see a file of this program.
std::string linux_path(const std::filesystem::path& path);

// A program running in the background until stop() or the end of the object.
class LinuxProcess {
 public:
  // Throws when it cannot start.
  explicit LinuxProcess(const std::vector<std::string>& argv);
  ~LinuxProcess();
  LinuxProcess(const LinuxProcess&) = delete;
  LinuxProcess& operator=(const LinuxProcess&) = delete;

  bool running();
  void stop();

 private:
  long id_ = -1;
};

}  // namespace kovalt::test

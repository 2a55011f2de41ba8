// A real process running under a chosen executable name (a copy of sleep), ended when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace kovalt::test {

class NamedProcess {
 public:
  // Copies /bin/sleep into `folder` under `exe_name` and runs it there.
  NamedProcess(const std::filesystem::path& folder, const std::string& exe_name);
  ~NamedProcess();
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

 private:
  int pid_ = -1;
};

// Held by every test that starts or expects processes under the fixed names of Steam and the game, so
// that test programs running side by side (ctest -j) do not see each other's processes.
class ProcessNamesLock {
 public:
  ProcessNamesLock();
  ~ProcessNamesLock();
  ProcessNamesLock(const ProcessNamesLock&) = delete;
  ProcessNamesLock& operator=(const ProcessNamesLock&) = delete;

 private:
  int fd_ = -1;
};

// Makes `program` a shell script that writes its arguments (NUL after each, the program's own path
// first) to `record`, and its working folder to `record` with ".cwd" appended. The file appears whole.
void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record);

// Waits up to five seconds for the file; false when it did not appear.
bool wait_for_file(const std::filesystem::path& file);

}  // namespace kovalt::test

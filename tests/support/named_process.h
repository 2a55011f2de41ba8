// A real process running under a chosen executable name (a copy of a program that only waits), ended when
// the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kovalt::test {

class NamedProcess {
 public:
  // Copies the waiting program (/bin/sleep; on Windows the tests' own) into `folder` under `exe_name` and runs
  // it there.
  NamedProcess(const std::filesystem::path& folder, const std::string& exe_name);
  ~NamedProcess();
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

 private:
  std::intptr_t process_ = -1;  // the process id, on Windows its handle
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
  std::intptr_t file_ = -1;  // the lock file's descriptor, on Windows its handle
};

// Makes `program` a program that writes its arguments (NUL after each, the program's own path first) to
// `record`, and its working folder and a line feed to `record` with ".cwd" appended. The file appears whole.
// On Linux it is a shell script; on Windows a copy of the tests' stand-in program, which finds `record` in a
// file beside itself.
void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record);

}  // namespace kovalt::test

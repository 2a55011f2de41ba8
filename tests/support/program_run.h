// A program of the tests running beside the test, with arguments of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kovalt::test {

class ProgramRun {
 public:
  // Starts the program with the test's environment; throws when it cannot.
  ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Ends the program unless it has ended, and waits for its end.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool running();
  // Waits for the program's end; its exit code.
  int wait();

 private:
  std::intptr_t process_ = -1;  // the process id, on Windows its handle
  int exit_code_ = -1;
  bool ended_ = false;
};

}  // namespace kovalt::test

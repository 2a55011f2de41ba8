/*
 * Keeps the process handle from CreateProcessW in process_ and closes it only in the destructor,
 * after any wait. running() polls with a zero timeout and, once the process has ended, goes
 * through wait() to store its exit code. The destructor first terminates a program that still
 * runs.
 */
#include "support/program_run.h"

#include <windows.h>

#include <stdexcept>

namespace kovalt::test {

namespace {

HANDLE handle_of(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // The tests' arguments hold no quotes: each one quoted is one argument.
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  // Each argument goes through a path to become UTF-16, then is quoted.
  for (const auto& arg : args) command_line += L" \"" + std::filesystem::path(arg).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // With the program given as the application name, no search path is used; CreateProcessW may
  // write into the command line, so it gets a writable buffer.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &started))
    throw std::runtime_error("cannot start " + program.string());
  // Only the process handle is kept; the thread handle is closed at once.
  CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
}

ProgramRun::~ProgramRun() {
  if (!ended_) {
    // A program ended here reports exit code 1 through wait().
    TerminateProcess(handle_of(process_), 1);
    wait();
  }
  CloseHandle(handle_of(process_));
}

bool ProgramRun::running() {
  if (ended_) return false;
  if (WaitForSingleObject(handle_of(process_), 0) == WAIT_TIMEOUT) return true;
  wait();
  return false;
}

int ProgramRun::wait() {
  if (ended_) return exit_code_;
  WaitForSingleObject(handle_of(process_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(handle_of(process_), &code);
  ended_ = true;
  exit_code_ = static_cast<int>(code);
  return exit_code_;
}

}  // namespace kovalt::test

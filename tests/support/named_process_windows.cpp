#include "support/named_process.h"

#include "support/temp_dir.h"

#include <windows.h>

#include <stdexcept>

namespace kovalt::test {

namespace {

// The tests' own programs are built beside the test programs.
std::filesystem::path test_program(const wchar_t* name) {
  std::wstring own(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the length without the terminator, so the resize drops the unused
  // tail of the buffer.
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  return std::filesystem::path(own).parent_path() / name;
}

}  // namespace

NamedProcess::NamedProcess(const std::filesystem::path& folder, const std::string& exe_name) {
  // Going through u8string takes the name's bytes as UTF-8, so a non-ASCII name becomes the
  // matching wide name.
  const auto program = folder / std::filesystem::path(std::u8string(exe_name.begin(), exe_name.end()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(test_program(L"kovalt_test_sleeper.exe"), program,
                             std::filesystem::copy_options::overwrite_existing);
  // The quotes keep a path with spaces as a single first argument. CreateProcessW wants a writable
  // command-line buffer, so the string is not const.
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started))
    throw std::runtime_error("cannot start " + program.string());
  // Closing the thread handle leaves the process running. The process handle is kept so the
  // destructor can end the process and wait for it.
  CloseHandle(started.hThread);
  process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
}

NamedProcess::~NamedProcess() {
  const auto process = reinterpret_cast<HANDLE>(process_);
  // Exit code 1. The wait returns only once the process has ended, so the copied executable is no
  // longer running when the caller removes its folder.
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

ProcessNamesLock::ProcessNamesLock() {
  const auto file = std::filesystem::temp_directory_path() / "kovalt-test-process-names.lock";
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED whole_file{};
  // Locks one byte at offset 0, the offset the zeroed OVERLAPPED gives, and waits while another
  // handle holds it. Sharing read and write lets every test program open the file in order to wait
  // on it.
  if (handle == INVALID_HANDLE_VALUE || !LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole_file))
    throw std::runtime_error("cannot lock " + file.string());
  file_ = reinterpret_cast<std::intptr_t>(handle);
}

// Closing the handle releases the lock.
ProcessNamesLock::~ProcessNamesLock() { CloseHandle(reinterpret_cast<HANDLE>(file_)); }

void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record) {
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(test_program(L"platform_stand_in.exe"), program,
                             std::filesystem::copy_options::overwrite_existing);
  const auto record_text = record.u8string();
  write_file(program.wstring() + L".record-to", std::string(record_text.begin(), record_text.end()));
}

}  // namespace kovalt::test

#include "platform/windows/child_process.h"

#include "platform/os_error.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace kovalt::platform {

namespace {

Failure last_error() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

// Closes the handle when it leaves scope, unless taken out first.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose child end alone is inherited.
struct Pipe {
  OwnedHandle read;
  OwnedHandle write;
};

Result<void> make_pipe(Pipe& pipe, bool child_reads) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (!CreatePipe(pipe.read.out(), pipe.write.out(), &inherited, 0)) return last_error();
  const HANDLE own_end = child_reads ? pipe.write.get() : pipe.read.get();
  if (!SetHandleInformation(own_end, HANDLE_FLAG_INHERIT, 0)) return last_error();
  return {};
}

// The program of that name in the system folder: neither the launcher's folder nor the current one, where
// the system looks first for a bare name, can put another program in its place.
Result<std::wstring> system_program(std::wstring_view name) {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length > folder.size()) {
    folder.resize(length);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length > folder.size()) return last_error();
  folder.resize(length);
  return folder + L'\\' + std::wstring(name);
}

// A copy of one of the launcher's own handles that a child may inherit; empty where there is none.
OwnedHandle inheritable_copy(HANDLE handle) {
  OwnedHandle copy;
  if (handle && handle != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), copy.out(), 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

// Starts the system program with the command line and the three standard handles, without a console window.
// The child inherits these three alone, not whatever else of the launcher's is inheritable at the moment,
// such as the pipe ends of another child started on another thread.
Result<void> start(std::wstring_view program_name, std::wstring& command_line, HANDLE input, HANDLE output,
                   HANDLE error, OwnedHandle& started) {
  const auto program = system_program(program_name);
  if (!program) return Failure{program.error()};
  std::vector<HANDLE> inherited;
  for (const HANDLE handle : {input, output, error})
    if (handle && std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) inherited.push_back(handle);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return last_error();
  const std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)> deleted(
      attributes, DeleteProcThreadAttributeList);
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr))
    return last_error();
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                      &process))
    return last_error();
  CloseHandle(process.hThread);
  *started.out() = process.hProcess;
  return {};
}

Result<void> wait_for(const OwnedHandle& process) {
  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) return last_error();
  return {};
}

// Everything until the writing end is closed.
Result<std::string> read_all(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr))
      return GetLastError() == ERROR_BROKEN_PIPE ? Result<std::string>(std::move(bytes)) : last_error();
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

}  // namespace

Result<std::string> run_for_output(std::wstring_view program, std::wstring command_line) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  OwnedHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                  0, nullptr));
  if (nothing.get() == INVALID_HANDLE_VALUE) return last_error();
  Pipe output, error;
  if (auto made = make_pipe(output, false); !made) return Failure{made.error()};
  if (auto made = make_pipe(error, false); !made) return Failure{made.error()};
  OwnedHandle started;
  auto run = start(program, command_line, nothing.get(), output.write.get(), error.write.get(), started);
  // The child holds its own copies now; the pipes end when it does.
  output.write.reset();
  error.write.reset();
  if (!run) return Failure{run.error()};
  // Drained beside the output, so that a program that writes much to both never blocks on either.
  std::thread drain([&error] { static_cast<void>(read_all(error.read.get())); });
  auto bytes = read_all(output.read.get());
  drain.join();
  if (auto waited = wait_for(started); !waited) return Failure{waited.error()};
  return bytes;
}

Result<void> run_with_input(std::wstring_view program, std::wstring command_line, std::string_view input) {
  Pipe pipe;
  if (auto made = make_pipe(pipe, true); !made) return made;
  const OwnedHandle output = inheritable_copy(GetStdHandle(STD_OUTPUT_HANDLE));
  const OwnedHandle error = inheritable_copy(GetStdHandle(STD_ERROR_HANDLE));
  OwnedHandle started;
  auto run = start(program, command_line, pipe.read.get(), output.get(), error.get(), started);
  pipe.read.reset();
  if (!run) return run;
  while (!input.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe.write.get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr))
      return last_error();
    input.remove_prefix(written);
  }
  // The end of its input.
  pipe.write.reset();
  return wait_for(started);
}

}  // namespace kovalt::platform

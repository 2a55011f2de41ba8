#include "platform/windows/child_process.h"

#include "platform/os_error.h"

#include <windows.h>

#include <thread>

namespace kovalt::platform {

namespace {

Failure last_error() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

// Closes the handle when it leaves scope, unless taken out first.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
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

// Starts the command line with the three standard handles, without a console window. The program is
// found as the system searches a bare name: the launcher's own folder first, then the system folders.
Result<void> start(std::wstring& command_line, HANDLE input, HANDLE output, HANDLE error, OwnedHandle& started) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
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

Result<std::string> run_for_output(std::wstring command_line) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  OwnedHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                  0, nullptr));
  if (nothing.get() == INVALID_HANDLE_VALUE) return last_error();
  Pipe output, error;
  if (auto made = make_pipe(output, false); !made) return Failure{made.error()};
  if (auto made = make_pipe(error, false); !made) return Failure{made.error()};
  OwnedHandle started;
  auto run = start(command_line, nothing.get(), output.write.get(), error.write.get(), started);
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

Result<void> run_with_input(std::wstring command_line, std::string_view input) {
  Pipe pipe;
  if (auto made = make_pipe(pipe, true); !made) return made;
  OwnedHandle started;
  auto run = start(command_line, pipe.read.get(), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                   started);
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

/*
 * Starts a program without waiting for it. The path and the UTF-8 arguments become one command
 * line, and CreateProcessW starts it with no inherited handles, optionally in a given working
 * folder.
 */
#include "platform/process_start.h"

#include "platform/os_error.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace kovalt::platform {

Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::optional<std::filesystem::path>& working_dir) {
  std::vector<std::wstring> words{program.native()};
  for (const auto& arg : args) words.push_back(windows::to_wide(arg));
  // A named local, because CreateProcessW wants a writable command-line buffer.
  std::wstring line = command_line(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program is named by its path and never searched for.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      working_dir ? working_dir->c_str() : nullptr, &startup, &process))
    return Failure{os_error_text(static_cast<int>(GetLastError()))};
  // The child runs on; only the launcher's references to it are closed.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace kovalt::platform

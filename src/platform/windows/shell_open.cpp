/*
 * Opens a file through ShellExecuteW and turns its result into a Result: a code above 32 is
 * success, and any other is turned into readable text.
 */
#include "platform/windows/shell_open.h"

#include "platform/os_error.h"

#include <windows.h>
#include <shellapi.h>

namespace kovalt::platform {

namespace {

// Codes that equal system error numbers take the system's text. The shell's own codes get fixed
// words, with `handed` naming the file for a missing association, and any other code shows its
// number.
std::string result_code_text(INT_PTR code, std::string_view handed) {
  switch (code) {
    case 0: return "the system is out of memory or resources";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_BAD_FORMAT: return os_error_text(static_cast<int>(code));
    case SE_ERR_SHARE: return "a sharing violation occurred";
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return "no application is associated with " + std::string(handed);
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return "the DDE transaction failed";
    case SE_ERR_DLLNOTFOUND: return "the specified DLL was not found";
    default: return "ShellExecuteW failed with code " + std::to_string(code);
  }
}

}  // namespace

Result<void> shell_open(const std::wstring& file, const std::wstring& parameters, std::string_view handed) {
  // The shell reports through the handle value it returns, read as a number. An empty parameter
  // string is passed as null.
  const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(),
                                                           parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                                                           SW_SHOW));
  if (code > 32) return {};
  return Failure{result_code_text(code, handed)};
}

}  // namespace kovalt::platform

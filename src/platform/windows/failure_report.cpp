#include "platform/failure_report.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <iostream>

namespace kovalt::platform {

void report_failure(const std::string& message) {
  const HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  if (error_stream && error_stream != INVALID_HANDLE_VALUE) {
    std::cerr << message << std::endl;
    return;
  }
  MessageBoxW(nullptr, windows::to_wide(message).c_str(), L"KOVALT ORSKA", MB_OK | MB_ICONERROR);
}

}  // namespace kovalt::platform

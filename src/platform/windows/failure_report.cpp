/*
 * Tells the user of a failure. Where the process has a standard error stream, the message and any
 * remedy's page go there. Otherwise a message box shows it, and with a remedy it asks a yes-or-no
 * question and opens the page on yes.
 */
#include "platform/failure_report.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
#include <shellapi.h>

#include <iostream>

namespace kovalt::platform {

namespace {

// The process ends right after: the shell hands the page to the browser before it returns.
void open_in_browser(const std::string& url) {
  const std::wstring page = windows::to_wide(url);
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  // SEE_MASK_NOASYNC makes the call wait until the hand-over is done, so the process may end after
  // it. SEE_MASK_FLAG_NO_UI keeps error dialogs from showing.
  open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  open.lpVerb = L"open";
  open.lpFile = page.c_str();
  open.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&open);
}

}  // namespace

void report_failure(const std::string& message, const std::optional<FailureRemedy>& remedy) {
  const HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  if (error_stream && error_stream != INVALID_HANDLE_VALUE) {
    std::cerr << message << std::endl;
    if (remedy) std::cerr << remedy->url << std::endl;
    return;
  }
  if (!remedy) {
    MessageBoxW(nullptr, windows::to_wide(message).c_str(), L"KOVALT ORSKA", MB_OK | MB_ICONERROR);
    return;
  }
  const std::wstring text = windows::to_wide(message + "\n\n" + remedy->question);
  if (MessageBoxW(nullptr, text.c_str(), L"KOVALT ORSKA", MB_YESNO | MB_ICONERROR) == IDYES)
    open_in_browser(remedy->url);
}

}  // namespace kovalt::platform

#include "record.h"

#include <windows.h>

namespace kovalt::webview2_stand_in {

namespace {

HANDLE record_file = INVALID_HANDLE_VALUE;

}  // namespace

void open_record(const std::wstring& path) {
  // Appends are whole lines in one write each: threads and the exit-time report need no lock.
  record_file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void record(const nlohmann::json& line) {
  if (record_file == INVALID_HANDLE_VALUE) return;
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  DWORD written = 0;
  WriteFile(record_file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void breach(const std::string& rule, const std::string& detail) { record({{"breach", rule}, {"detail", detail}}); }

}  // namespace kovalt::webview2_stand_in

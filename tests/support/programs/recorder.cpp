// A Windows program that records how it was started: its arguments as the system splits its command line
// (its own path first, a NUL after each) into the file named in "<its own path>.record-to", and its working
// folder and a line feed into that file with ".cwd" appended. The record appears whole.
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  std::string result(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr),
                     '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                      static_cast<int>(result.size()), nullptr, nullptr);
  return result;
}

}  // namespace

int main() {
  std::wstring own(MAX_PATH, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  std::ifstream record_to(std::filesystem::path(own + L".record-to"), std::ios::binary);
  const std::string record_text{std::istreambuf_iterator<char>(record_to), std::istreambuf_iterator<char>()};
  const std::filesystem::path record(std::u8string(record_text.begin(), record_text.end()));

  const auto sibling = [&](const wchar_t* suffix) { return std::filesystem::path(record.wstring() + suffix); };
  std::ofstream(sibling(L".cwd"), std::ios::binary)
      << utf8(std::filesystem::current_path().wstring()) << "\n";
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string recorded;
  for (int i = 0; i < count; ++i) recorded += utf8(arguments[i]) + '\0';
  LocalFree(arguments);
  std::ofstream(sibling(L".part"), std::ios::binary) << recorded;
  std::filesystem::rename(sibling(L".part"), record);
  return 0;
}

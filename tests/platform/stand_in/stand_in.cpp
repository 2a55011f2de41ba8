// A stand-in for the programs that the launcher starts (the game, Steam, tasklist, clip.exe, an installer).
// It records how it was started and answers as the test asks, steered by its environment:
//   KOVALT_STAND_IN_RECORD  file to write: every argument followed by a NUL, the program's own path first.
//                           Beside it, written before it: "<record>.cwd", the working folder and a line feed;
//                           on Windows "<record>.line", the raw command line; when KOVALT_STAND_IN_INPUT is
//                           set, "<record>.input", everything read from standard input; "<record>.program",
//                           the path of the program file that runs. The record itself is written under
//                           another name, then renamed, so that it appears whole.
//   KOVALT_STAND_IN_HANDLE  (Windows) a handle value and a file path, "<value>|<path>": "<record>.handle" says
//                           "inherited" when that handle value is, in this process, open on that file, else
//                           "absent"
//   KOVALT_STAND_IN_ANSWER  a file whose bytes are printed on standard output
//   KOVALT_STAND_IN_HOLD    a file: the program runs on while it exists (at most five minutes)
// Copies that a test starts side by side under other names (Steam and the game) each record to their own
// file: a file "<own path>.record-to" beside a copy names its record in place of KOVALT_STAND_IN_RECORD, and
// a file "<own path>.read-input" makes that copy alone read its input, as KOVALT_STAND_IN_INPUT does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path path_of_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string read_all(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
// As the system splits the command line, the program's own path first.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(utf8_of(fs::path(words[i])));
  LocalFree(words);
  return args;
}

fs::path own_path() {
  std::wstring own(32768, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  return own;
}

std::optional<fs::path> env_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return std::nullopt;
  return fs::path(value);
}
#define ENV_NAME(name) L##name

void binary_mode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

#else
std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

fs::path own_path() { return fs::read_symlink("/proc/self/exe"); }

std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return fs::path(value);
}
#define ENV_NAME(name) name

void binary_mode(FILE*) {}
#endif

fs::path beside(const fs::path& path, const char* suffix) {
  fs::path sibling = path;
  sibling += suffix;
  return sibling;
}

#ifdef _WIN32
bool same_file(HANDLE handle, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (!GetFileInformationByHandle(handle, &held)) return false;
  const HANDLE opened = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileInformationByHandle(opened, &named);
  CloseHandle(opened);
  return read && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
}

// Whether the handle that the parent names was passed on to this process.
void record_handle(const fs::path& record) {
  const wchar_t* asked = _wgetenv(L"KOVALT_STAND_IN_HANDLE");
  if (!asked) return;
  const std::wstring text(asked);
  const auto bar = text.find(L'|');
  if (bar == std::wstring::npos) return;
  const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(text.substr(0, bar))));
  std::ofstream(beside(record, ".handle"), std::ios::binary)
      << (same_file(handle, text.substr(bar + 1)) ? "inherited" : "absent");
}
#else
void record_handle(const fs::path&) {}
#endif

std::optional<fs::path> record_path() {
  std::ifstream record_to(beside(own_path(), ".record-to"), std::ios::binary);
  if (record_to) return path_of_utf8(read_all(record_to));
  return env_path(ENV_NAME("KOVALT_STAND_IN_RECORD"));
}

void record(const fs::path& record, const std::vector<std::string>& args) {
  std::ofstream(beside(record, ".cwd"), std::ios::binary) << utf8_of(fs::current_path()) << "\n";
#ifdef _WIN32
  std::ofstream(beside(record, ".line"), std::ios::binary) << utf8_of(fs::path(GetCommandLineW()));
#endif
  std::ofstream(beside(record, ".program"), std::ios::binary) << utf8_of(own_path());
  record_handle(record);
  if (std::getenv("KOVALT_STAND_IN_INPUT") || fs::exists(beside(own_path(), ".read-input"))) {
    binary_mode(stdin);
    std::ofstream(beside(record, ".input"), std::ios::binary) << read_all(std::cin);
  }
  std::string listed;
  for (const auto& arg : args) listed += arg + '\0';
  const fs::path partial = beside(record, ".partial");
  std::ofstream(partial, std::ios::binary) << listed;
  fs::rename(partial, record);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto record_to = record_path()) record(*record_to, arguments(argc, argv));
  if (const auto answer = env_path(ENV_NAME("KOVALT_STAND_IN_ANSWER"))) {
    binary_mode(stdout);
    std::ifstream in(*answer, std::ios::binary);
    std::cout << in.rdbuf() << std::flush;
  }
  if (const auto hold = env_path(ENV_NAME("KOVALT_STAND_IN_HOLD")))
    for (int i = 0; i < 15000 && fs::exists(*hold); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

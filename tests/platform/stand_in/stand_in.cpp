// A stand-in for the programs that the platform layer starts (the game, tasklist, clip.exe, an installer).
// It records how it was started and answers as the test asks, steered by its environment:
//   KOVALT_STAND_IN_RECORD  file to write: "cwd=<folder>", on Windows "line=<raw command line>", one
//                           "arg=<argument>" per argument and, when KOVALT_STAND_IN_INPUT is set,
//                           "input=<standard input>"; written whole under another name, then renamed
//   KOVALT_STAND_IN_ANSWER  a file whose bytes are printed on standard output
//   KOVALT_STAND_IN_HOLD    a file: the program runs on while it exists (at most a minute)
#include <chrono>
#include <cstdio>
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

std::string utf8_of(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32
std::string utf8_of(const wchar_t* text) { return utf8_of(std::filesystem::path(text)); }

std::vector<std::string> arguments(int, char**, std::string& raw_line) {
  raw_line = utf8_of(GetCommandLineW());
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_of(words[i]));
  LocalFree(words);
  return args;
}

std::optional<std::filesystem::path> env_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return std::nullopt;
  return std::filesystem::path(value);
}
#define ENV_NAME(name) L##name
#else
std::vector<std::string> arguments(int argc, char** argv, std::string&) { return {argv + 1, argv + argc}; }

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::filesystem::path(value);
}
#define ENV_NAME(name) name
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string raw_line;
  const auto args = arguments(argc, argv, raw_line);
  if (const auto record = env_path(ENV_NAME("KOVALT_STAND_IN_RECORD"))) {
    std::string text = "cwd=" + utf8_of(std::filesystem::current_path()) + "\n";
#ifdef _WIN32
    text += "line=" + raw_line + "\n";
#endif
    for (const auto& arg : args) text += "arg=" + arg + "\n";
    if (std::getenv("KOVALT_STAND_IN_INPUT")) {
#ifdef _WIN32
      _setmode(_fileno(stdin), _O_BINARY);
#endif
      text += "input=" + std::string(std::istreambuf_iterator<char>(std::cin), {}) + "\n";
    }
    auto partial = *record;
    partial += ".partial";
    std::ofstream(partial, std::ios::binary) << text;
    std::filesystem::rename(partial, *record);
  }
  if (const auto answer = env_path(ENV_NAME("KOVALT_STAND_IN_ANSWER"))) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ifstream in(*answer, std::ios::binary);
    std::cout << in.rdbuf() << std::flush;
  }
  if (const auto hold = env_path(ENV_NAME("KOVALT_STAND_IN_HOLD")))
    for (int i = 0; i < 3000 && std::filesystem::exists(*hold); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

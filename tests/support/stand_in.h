// The tests' stand-in program (platform/stand_in/stand_in.cpp): where it is, and what it recorded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalt::test {

// In the suites that are given its path.
#ifdef KOVALT_STAND_IN_PATH
inline std::filesystem::path stand_in_program() { return KOVALT_STAND_IN_PATH; }
#endif

// How the stand-in was started, as it recorded it.
struct StandInRecord {
  std::vector<std::string> args;  // after its own path
  std::string cwd;
  std::optional<std::string> line;   // the raw command line, on Windows
  std::optional<std::string> input;  // what it read, when asked to read
  std::string program;               // the path of the program file that ran
  std::optional<std::string> handle;  // on Windows, when asked: "inherited" or "absent"
};

// The record at `record`, once it is there (all empty after thirty seconds without).
StandInRecord read_record(const std::filesystem::path& record);

}  // namespace kovalt::test

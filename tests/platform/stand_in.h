// The stand-in program of this suite (stand_in/stand_in.cpp): where it is, and what it recorded.
#pragma once

#include "support/scoped_env.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kovalt::test {

inline std::filesystem::path stand_in_program() { return KOVALT_STAND_IN_PATH; }

// The lines the stand-in wrote to `record`, once the file is there (empty after ten seconds without).
std::vector<std::string> recorded_lines(const std::filesystem::path& record);

// The values of the recorded lines that start with "<key>=", in order.
std::vector<std::string> recorded(const std::vector<std::string>& lines, const std::string& key);

}  // namespace kovalt::test

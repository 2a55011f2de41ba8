#include "host/error_log.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace kovalt {

void log_error(std::string_view context, std::string_view error) {
  // The log follows the environment alone: without a per-user data location nothing is written.
  const auto base = platform::app_data_dir_from_environment();
  if (!base) return;
  const auto folder = *base / identity::app_identifier;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream log(folder / "error.log", std::ios::binary | std::ios::app);
  if (!log) return;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long seconds = std::max<long long>(0, std::chrono::floor<std::chrono::seconds>(since_epoch).count());
  // One write per line, so that two logging threads do not interleave inside a line.
  std::string line = std::to_string(seconds);
  line.append(" ").append(context).append(": ").append(error).append("\n");
  log.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace kovalt

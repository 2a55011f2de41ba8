#include "host/error_log.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace kovalt {

namespace {

// Texts from servers and files (a file's storage name, an error text) may hold line breaks or other control
// characters; written raw they could fake whole log lines. They are written escaped, C-style (a tab, as in
// a signature's trusted comment, breaks no line and stays).
void append_escaped(std::string& line, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7f) || c == '\t') {
      line += c;
      continue;
    }
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xf]);
    }
  }
}

}  // namespace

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
  line += ' ';
  append_escaped(line, context);
  line += ": ";
  append_escaped(line, error);
  line += '\n';
  log.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace kovalt

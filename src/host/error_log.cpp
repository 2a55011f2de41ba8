#include "host/error_log.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"
#include "platform/file_entries.h"
#include "platform/file_metadata.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"

#include <algorithm>
#include <chrono>
#include <mutex>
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

// A server's text can be megabytes long (a storage name, a signature's comment, an address that holds
// either). The line keeps its start, cut before a character that would not fit, and says how long it was.
void append_cut(std::string& line, std::string_view text) {
  if (text.size() <= kMaxLoggedText) {
    append_escaped(line, text);
    return;
  }
  std::size_t kept = kMaxLoggedText;
  for (int back = 0; back < 3 && kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80; ++back) --kept;
  append_escaped(line, text.substr(0, kept));
  line += "...[cut, " + std::to_string(text.size()) + " bytes in all]";
}

// Keeps the log bounded: a full error.log becomes error.log.1, replacing the one before. When two launchers
// roll over at once, the second may move the first one's fresh log over the older lines; only old lines go.
// A log that cannot be moved (held by a program that forbids it) takes no more lines past twice the limit.
bool make_room(const std::filesystem::path& log) {
  const auto metadata = platform::file_metadata(log);
  if (!metadata || metadata->size < kErrorLogRollSize) return true;
  std::filesystem::path older = log;
  older += ".1";
  return platform::replace_file(log, older).ok() || metadata->size < 2 * kErrorLogRollSize;
}

}  // namespace

void log_error(std::string_view context, std::string_view error) {
  // The log follows the environment (on Linux with the account's home folder behind HOME): without a
  // per-user data location nothing is written, and never below the working folder.
  const auto base = platform::app_data_dir_from_environment();
  if (!base) return;
  const auto folder = *base / identity::app_identifier;
  static_cast<void>(platform::create_folders(folder));  // a failure shows when the log is opened
  const auto log = folder / "error.log";
  // The launcher's own threads take turns: appends are whole lines only where the file system promises it
  // (not on every network share, nor under wine), and one roll-over at a time keeps its lines.
  static std::mutex one_writer;
  const std::lock_guard<std::mutex> turn(one_writer);
  if (!make_room(log)) return;
  platform::FileStream out;
  if (!out.open(log, platform::FileStream::Mode::create_append)) return;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long seconds = std::max<long long>(0, std::chrono::floor<std::chrono::seconds>(since_epoch).count());
  // One write per line, so that two launchers do not interleave inside a line.
  std::string line = std::to_string(seconds);
  line += ' ';
  append_cut(line, context);
  line += ": ";
  append_cut(line, error);
  line += '\n';
  (void)out.write({reinterpret_cast<const unsigned char*>(line.data()), line.size()});  // a failure is ignored
}

}  // namespace kovalt

// The process table is /proc: a process is named by its comm (the kernel's copy of its executable's name,
// at most 15 bytes) and by the file name of its first argument, which keeps longer names whole.
#include "platform/process_list.h"

#include "platform/whole_file.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

namespace kovalt::platform {

namespace {

bool is_process_folder(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Unicode lower-casing, with any invalid UTF-8 replaced first.
std::string lower_case(std::string_view text) {
  const std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())),
                                                       g_free);
  const std::unique_ptr<gchar, decltype(&g_free)> lower(g_utf8_strdown(valid.get(), -1), g_free);
  return lower.get();
}

// Far above a process's argument list (a quarter of its stack limit, normally 2 MiB).
constexpr std::uint64_t kMaxProcessFile = 64u << 20;

}  // namespace

bool is_process_running(std::string_view exe_name) {
  const std::string wanted = lower_case(exe_name);
  const auto is_wanted = [&](const std::string& name) { return !name.empty() && lower_case(name) == wanted; };
  std::error_code error;
  std::filesystem::directory_iterator it("/proc", error);
  if (error) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!is_process_folder(*it)) continue;
    // A process that ends meanwhile simply gives empty files.
    std::string comm = read_whole_file(it->path() / "comm", kMaxProcessFile).value_or("");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    const std::string command_line = read_whole_file(it->path() / "cmdline", kMaxProcessFile).value_or("");
    const std::string first_argument = command_line.substr(0, command_line.find('\0'));
    if (is_wanted(comm) || is_wanted(first_argument.substr(first_argument.find_last_of('/') + 1))) return true;
  }
  return false;
}

}  // namespace kovalt::platform

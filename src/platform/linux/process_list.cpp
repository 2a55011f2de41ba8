// The process table is /proc: a process is named by its comm (the kernel's copy of its executable's name,
// at most 15 bytes) and by the file name of its first argument, which keeps longer names whole.
#include "platform/process_list.h"

#include "platform/whole_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kovalt::platform {

namespace {

bool is_process_folder(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::vector<std::string> running_process_names() {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it("/proc", error);
  if (error) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!is_process_folder(*it)) continue;
    // A process that ends meanwhile simply gives empty files.
    std::string comm = read_whole_file(it->path() / "comm").value_or("");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (!comm.empty()) names.push_back(std::move(comm));
    const std::string command_line = read_whole_file(it->path() / "cmdline").value_or("");
    const std::string first_argument = command_line.substr(0, command_line.find('\0'));
    const std::string file_name = first_argument.substr(first_argument.find_last_of('/') + 1);
    if (!file_name.empty()) names.push_back(file_name);
  }
  return names;
}

}  // namespace kovalt::platform

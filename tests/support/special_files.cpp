#include "support/special_files.h"

#include "support/linux_programs.h"
#include "support/wine.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kovalt::test {

const char* name_of(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::pipe: return "a pipe";
    case SpecialFile::socket: return "a socket";
    case SpecialFile::device: return "a device";
  }
  return "?";
}

void make_special_file(SpecialFile kind, const std::filesystem::path& path) {
  const std::string where = linux_path(path);
  std::vector<std::string> argv;
  switch (kind) {
    case SpecialFile::pipe: argv = {"mkfifo", where}; break;
    // A socket stays on disk once its process has ended. It is bound by its name in its folder: a socket's
    // whole path may be no longer than 107 bytes, and wine's temporary folders are deeper than that.
    case SpecialFile::socket:
      argv = {"python3", "-c",
              "import os, socket, sys; os.chdir(os.path.dirname(sys.argv[1])); "
              "socket.socket(socket.AF_UNIX).bind(os.path.basename(sys.argv[1]))",
              where};
      break;
    case SpecialFile::device: argv = {"mknod", where, "c", "1", "3"}; break;  // the null device
  }
  // What an earlier case left there goes first: wine cannot remove it.
  run_linux_program({"rm", "-f", where});
  const auto made = run_linux_program(argv);
  if (made.exit_code != 0) throw std::runtime_error(std::string("cannot make ") + name_of(kind) + ": " + made.output);
}

bool special_files_can_go() { return !running_under_wine(); }

bool is_there(const std::filesystem::path& path) {
  if (running_under_wine())
    return run_linux_program({"sh", "-c", R"(test -e "$1" || test -L "$1")", "sh", linux_path(path)}).exit_code == 0;
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace kovalt::test

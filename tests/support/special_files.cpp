#include "support/special_files.h"

#include "support/linux_programs.h"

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
    // A socket stays on disk once its process has ended.
    case SpecialFile::socket:
      argv = {"python3", "-c", "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])", where};
      break;
    case SpecialFile::device: argv = {"mknod", where, "c", "1", "3"}; break;  // the null device
  }
  const auto made = run_linux_program(argv);
  if (made.exit_code != 0) throw std::runtime_error(std::string("cannot make ") + name_of(kind) + ": " + made.output);
}

}  // namespace kovalt::test

#include "support/non_files.h"

#include "support/linux_programs.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kovalt::test {

namespace {

// A socket's path may be at most 108 bytes long: it is bound in a short folder of its own and moved into place.
constexpr const char* kMakeSocket = R"(
import os, socket, sys, tempfile
folder = tempfile.mkdtemp()
bound = os.path.join(folder, "s")
socket.socket(socket.AF_UNIX).bind(bound)
os.rename(bound, sys.argv[1])
os.rmdir(folder)
)";

void run_or_throw(const std::vector<std::string>& argv, const std::string& what) {
  const auto done = run_linux_program(argv);
  if (done.exit_code != 0) throw std::runtime_error("cannot " + what + ": " + done.output);
}

}  // namespace

const char* name_of(NonFile kind) {
  switch (kind) {
    case NonFile::pipe: return "a pipe";
    case NonFile::socket: return "a socket";
    case NonFile::device: return "a device";
  }
  return "?";
}

void make_non_file(NonFile kind, const std::filesystem::path& path) {
  const std::string where = linux_path(path);
  switch (kind) {
    case NonFile::pipe: return run_or_throw({"mkfifo", where}, "make a pipe");
    // A socket stays on disk once its process has ended.
    case NonFile::socket: return run_or_throw({"python3", "-c", kMakeSocket, where}, "make a socket");
    case NonFile::device: return run_or_throw({"mknod", where, "c", "1", "3"}, "make a device");  // null
  }
}

bool is_there(const std::filesystem::path& path) {
  return run_linux_program(
             {"python3", "-c", "import os, sys; sys.exit(0 if os.path.lexists(sys.argv[1]) else 1)", linux_path(path)})
             .exit_code == 0;
}

void remove_place(const std::filesystem::path& path) { run_or_throw({"rm", "-rf", linux_path(path)}, "remove"); }

}  // namespace kovalt::test

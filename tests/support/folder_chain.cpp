/*
 * Makes or checks a chain of nested folders, each named d, with a file at the bottom, by running a
 * Python script as a Linux program. The script walks by directory descriptors, one level at a
 * time, so no call is given a path longer than a single name.
 */
#include "support/folder_chain.h"

#include "support/linux_programs.h"

#include <stdexcept>

namespace kovalt::test {

namespace {

// Each level is opened relative to the one above with O_NOFOLLOW, so a level replaced by a
// symbolic link fails to open, and the final stat does not follow a link either; any failure
// raises an exception and a nonzero exit code.
constexpr const char* kChain = R"(
import os, sys
top, depth, name, make = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "make"
fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
for _ in range(depth):
    if make:
        os.mkdir("d", dir_fd=fd)
    below = os.open("d", os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=fd)
    os.close(fd)
    fd = below
if make:
    os.close(os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
os.stat(name, dir_fd=fd, follow_symlinks=False)
)";

// what is "make" to create the chain, or anything else to only walk it; success means a zero exit
// code.
bool run_chain(const std::filesystem::path& top, int depth, const std::string& file, const char* what) {
  return run_linux_program({"python3", "-c", kChain, linux_path(top), std::to_string(depth), file, what}).exit_code ==
         0;
}

}  // namespace

void make_folder_chain(const std::filesystem::path& top, int depth, const std::string& file) {
  if (!run_chain(top, depth, file, "make")) throw std::runtime_error("cannot make a chain of folders");
}

bool folder_chain_holds(const std::filesystem::path& top, int depth, const std::string& file) {
  return run_chain(top, depth, file, "look");
}

}  // namespace kovalt::test

/*
 * Makes sparse files by opening the file and setting its length with ftruncate. Reads the
 * process's read count from the kernel's per-process I/O file under /proc.
 */
#include "support/large_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace kovalt::test {

void make_sparse_file(const std::filesystem::path& file, std::uint64_t size) {
  std::filesystem::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  // Extending a file this way writes no data, so even a length of many gigabytes costs almost no
  // disk space. The descriptor is closed before any failure is thrown, so it does not outlive the
  // call.
  const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  if (!sized) throw std::runtime_error("cannot set the length of " + file.string());
}

std::uint64_t bytes_read_by_this_process() {
  // The kernel's count of bytes that read calls of the process returned ("rchar"), whatever the source.
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  // The file is pairs of a name ending in a colon and a number. The loop returns at the first pair
  // whose name matches, so the order of the fields does not matter.
  while (io >> name >> value)
    if (name == "rchar:") return value;
  throw std::runtime_error("/proc/self/io holds no read count");
}

}  // namespace kovalt::test

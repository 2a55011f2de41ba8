/*
 * Makes and removes the tests' temporary folders, and reads and writes whole files. TempDir picks
 * a random unused name under the system's temporary folder and hands its tree to remove_tree when
 * destroyed. write_file and read_file throw when they fail; wait_for_file returns false.
 */
#include "support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace kovalt::test {

TempDir::TempDir() {
  // A random name that no folder has yet: create_directory says whether it made the folder.
  static std::mt19937_64 random(std::random_device{}());
  // The generator is shared by every TempDir in the process, so drawing from it is serialised
  // across threads.
  static std::mutex random_mutex;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t suffix;
    {
      std::lock_guard lock(random_mutex);
      suffix = random();
    }
    const auto candidate = base / ("kovalt-test-" + std::to_string(suffix));
    // create_directory returns false when the name is already taken, so a clash just draws again;
    // after 100 clashes the constructor throws.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() { remove_tree(path_); }

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  // Missing parent folders are made first, so a test can write "a/b/c.txt" into an empty folder.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool wait_for_file(const std::filesystem::path& file) {
  for (int i = 0; i < 500; ++i) {
    // A regular file that still cannot be opened counts as not ready. Each round sleeps 10 ms, so
    // 500 rounds make the five seconds.
    if (std::filesystem::is_regular_file(file) && std::ifstream(file, std::ios::binary)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kovalt::test

// Files far larger than any real document, cheaply: a file of the given length that holds only zeros, made
// by setting its end, so the file system keeps it as a hole and nothing is written. And how much a test has
// read, so that it can tell a file refused by its size from one read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace kovalt::test {

void make_sparse_file(const std::filesystem::path& file, std::uint64_t size);

// The bytes that this thread has read from files so far; nothing where the system keeps no such count
// (Windows keeps one per process only, which other threads of the test program share).
std::optional<std::uint64_t> bytes_read_by_this_thread();

// The bytes that `work` read from files on this thread, by the count above.
std::optional<std::uint64_t> bytes_read_during(const std::function<void()>& work);

}  // namespace kovalt::test

// Files far larger than any real document, cheaply: a file of the given length that holds only zeros, made
// by setting its end, so the file system keeps it as a hole and nothing is written. And how much a test has
// read, so that it can tell a file refused by its size from one read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace kovalt::test {

void make_sparse_file(const std::filesystem::path& file, std::uint64_t size);

// The bytes that read calls of this process, on any of its threads, have returned so far, as the system
// counts them. Throws where it cannot be known.
std::uint64_t bytes_read_by_this_process();

// The bytes that this process read while `work` ran, by the count above.
std::uint64_t bytes_read_during(const std::function<void()>& work);

}  // namespace kovalt::test

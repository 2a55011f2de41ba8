/*
 * Measures a piece of work as the difference between the read count taken just before it runs and
 * the count taken just after.
 */
#include "support/large_files.h"

namespace kovalt::test {

std::uint64_t bytes_read_during(const std::function<void()>& work) {
  const auto before = bytes_read_by_this_process();
  work();
  return bytes_read_by_this_process() - before;
}

}  // namespace kovalt::test

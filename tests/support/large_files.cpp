#include "support/large_files.h"

namespace kovalt::test {

std::optional<std::uint64_t> bytes_read_during(const std::function<void()>& work) {
  const auto before = bytes_read_by_this_thread();
  work();
  const auto after = bytes_read_by_this_thread();
  if (!before || !after) return std::nullopt;
  return *after - *before;
}

}  // namespace kovalt::test

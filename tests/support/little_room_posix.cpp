/*
 * Lowers the soft limit on open files, runs the call on a thread with the given stack, and
 * restores the old limit before reporting a thread that could not be made.
 */
#include "support/little_room.h"

#include "platform/thread_with_stack.h"

#include <sys/resource.h>

#include <stdexcept>

namespace kovalt::test {

void run_with_little_room(std::size_t stack_bytes, int open_files, const std::function<void()>& call) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  // Only the soft limit is lowered. Keeping the hard limit lets the later setrlimit raise the soft
  // limit back. For example, open_files 20 with limits 1024/4096 gives 20/4096, and then 1024/4096
  // again.
  const rlimit lowered{static_cast<rlim_t>(open_files), limit.rlim_max};
  if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("setrlimit failed");
  const auto ran = platform::run_on_thread_with_stack(stack_bytes, call);
  setrlimit(RLIMIT_NOFILE, &limit);
  if (!ran) throw std::runtime_error("no thread: " + ran.error());
}

}  // namespace kovalt::test

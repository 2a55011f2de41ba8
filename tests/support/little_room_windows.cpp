#include "support/little_room.h"

#include "platform/thread_with_stack.h"

#include <stdexcept>

namespace kovalt::test {

// Windows limits a process's handles to millions: only the stack is small.
void run_with_little_room(std::size_t stack_bytes, int, const std::function<void()>& call) {
  const auto ran = platform::run_on_thread_with_stack(stack_bytes, call);
  if (!ran) throw std::runtime_error("no thread: " + ran.error());
}

}  // namespace kovalt::test

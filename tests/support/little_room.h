// Running a call with little room, as a hostile tree would find the launcher: a thread stack that holds no
// deep recursion, and (on Linux, where the process has such a limit) few files that may be open at once.
#pragma once

#include <cstddef>
#include <functional>

namespace kovalt::test {

// Runs `call` on a thread with a stack of `stack_bytes` while the process may hold at most `open_files`
// open; throws when the thread cannot be made.
void run_with_little_room(std::size_t stack_bytes, int open_files, const std::function<void()>& call);

}  // namespace kovalt::test

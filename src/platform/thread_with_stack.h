// Runs a function to its end on a new thread with a stack of the given size.
#pragma once

#include "platform/result.h"

#include <cstddef>
#include <functional>

namespace kovalt::platform {

// Fails when the thread cannot be created or joined.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn);

}  // namespace kovalt::platform

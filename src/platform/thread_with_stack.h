// Runs a function to its end on a new thread with a stack of the given size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kovalt::platform {

// Returns false with the system's error text when the thread cannot be created or joined.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn, std::string& error);

}  // namespace kovalt::platform
